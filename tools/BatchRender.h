#pragma once

#include "tools/ProgressLine.h"
#include "tools/RenderOptions.h"

namespace velmora::render
{
// Renders every input of a batch (-O DIR) on its own, with the same settings and a processor
// of its own, as many at once as the machine has cores. Prints a line per file as it
// finishes (an error line even when quiet); a file that fails leaves no output and the
// others go on. Returns the number of files that failed. Throws RenderError, before
// anything is rendered, when the batch as a whole cannot run (two inputs that would write
// the same output, an output that another input is, an output folder that is a file).
int renderBatch (const RenderOptions& options, ProgressLine& progress);
} // namespace velmora::render
