#pragma once

#include <juce_core/juce_core.h>

namespace velmora::render
{
// Progress on stderr as one line that redraws itself, only on a terminal: a log or a pipe
// gets none, and neither does --quiet. Lines printed through it go above the progress, which
// is wiped when it goes out of scope, so an error line that follows stands alone.
// For one thread.
class ProgressLine
{
public:
    explicit ProgressLine (bool wanted);
    ~ProgressLine();

    ProgressLine (const ProgressLine&) = delete;
    ProgressLine& operator= (const ProgressLine&) = delete;

    bool enabled() const noexcept { return onTerminal; }

    // Replaces the progress line; does nothing off a terminal.
    void show (const juce::String& text);

    // A whole line on stderr, wherever it goes.
    void print (const juce::String& line);

    void clear();

private:
    bool onTerminal;
    juce::String shown;
};
} // namespace velmora::render
