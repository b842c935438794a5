#pragma once

#include <juce_core/juce_core.h>

namespace velmora::Utf8Text
{
// Strict UTF-8: no stray continuation bytes, no truncated, overlong or surrogate sequences,
// nothing above U+10FFFF. The framework's string and XML code read past the end of malformed
// sequences, so bytes from outside (a host's state, a file) are checked before they become
// text.
bool isWellFormed (const juce::uint8* bytes, size_t size) noexcept;
} // namespace velmora::Utf8Text
