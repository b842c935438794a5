#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace velmora::render
{
// Anything the user can fix: a bad argument, a file that cannot be read or written. main()
// prints it as one line and exits with status 1.
struct RenderError : std::runtime_error
{
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};
} // namespace velmora::render
