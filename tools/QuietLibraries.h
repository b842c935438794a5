#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace velmora::render
{
// The MP3 decoder under libsndfile writes notes about damaged data straight to stderr, which
// would break velmora-render's promise of one clear line per error. While a QuietLibraries
// lives, stderr goes nowhere; velmora-render's own lines wait for it in printToStderr.
// It also serialises libsndfile's opening of files, whose failure is one error shared by the
// whole process.
class QuietLibraries
{
public:
    QuietLibraries();
    ~QuietLibraries();

    QuietLibraries (const QuietLibraries&) = delete;
    QuietLibraries& operator= (const QuietLibraries&) = delete;

private:
    std::scoped_lock<std::mutex> lock;
    int savedStderr;
};

// Writes text to stderr as it stands, never while a QuietLibraries hides it.
void printToStderr (const juce::String& text);
} // namespace velmora::render
