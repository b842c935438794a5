/*
 * Points the process's stderr at /dev/null for an object's lifetime and then restores it, while
 * one mutex keeps printToStderr waiting.
 */
#include "tools/QuietLibraries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace velmora::render
{
namespace
{
    std::mutex& stderrMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
} // namespace

// Members initialise in declaration order, so the mutex is held before stderr is duplicated.
QuietLibraries::QuietLibraries() : lock (stderrMutex()), savedStderr (dup (STDERR_FILENO))
{
    std::fflush (stderr);
    if (const int nowhere = open ("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0)
    {
        dup2 (nowhere, STDERR_FILENO);
        close (nowhere);
    }
}

QuietLibraries::~QuietLibraries()
{
    // Flushed while still redirected, so buffered notes vanish too.
    std::fflush (stderr);
    if (savedStderr >= 0)
    {
        dup2 (savedStderr, STDERR_FILENO);
        close (savedStderr);
    }
}

void printToStderr (const juce::String& text)
{
    const std::scoped_lock lock (stderrMutex());
    std::cerr << text << std::flush;
}
} // namespace velmora::render
