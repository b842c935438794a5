/*
 * Converts between text and numbers: both parsers share one template that accepts a string only if
 * std::from_chars consumes it whole, and the formatter rounds to three decimals.
 */
#include "tools/Numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmora::render
{
namespace
{
    template <typename Number>
    std::optional<Number> parseWhole (const juce::String& text)
    {
        const auto s = text.toStdString();
        Number value {};
        const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
        if (s.empty() || error != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        return value;
    }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto value = parseWhole<double> (text);
    return value && std::isfinite (*value) ? value : std::nullopt;
}

std::optional<int> parseInteger (const juce::String& text)
{
    return parseWhole<int> (text);
}

juce::String formatNumber (double value)
{
    // 0.5 becomes "0.500", then "0.5"; 12 becomes "12.000", then "12." and "12". A small negative
    // such as -0.0001 ends as "-0", hence the last check.
    auto text = juce::String (value, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}
} // namespace velmora::render
