#include "tools/ProgressLine.h"

#include "tools/QuietLibraries.h"

#include <unistd.h>

namespace velmora::render
{
ProgressLine::ProgressLine (bool wanted) : onTerminal (wanted && isatty (STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show (const juce::String& text)
{
    if (! onTerminal || text == shown)
        return;
    // Carriage return, the text, then erase whatever a longer earlier text left.
    printToStderr ("\r" + text + "\033[K");
    shown = text;
}

void ProgressLine::print (const juce::String& line)
{
    clear();
    printToStderr (line + "\n");
}

void ProgressLine::clear()
{
    if (shown.isEmpty())
        return;
    printToStderr ("\r\033[K");
    shown = {};
}
} // namespace velmora::render
