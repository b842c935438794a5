#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velmora::render
{
// Whole-string, locale-independent parses: "12abc", " 12", "" and "nan" are not numbers.
std::optional<double> parseNumber (const juce::String& text);
std::optional<int> parseInteger (const juce::String& text);

// A number as a user would type it: "12", "0.5", "-0.25".
juce::String formatNumber (double value);
} // namespace velmora::render
