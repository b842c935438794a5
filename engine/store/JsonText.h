#pragma once

#include <juce_core/juce_core.h>

namespace velmora::JsonText
{
// Arrays and objects nested deeper than this are more than anything velmora stores (a curve
// record or a shape library nests four deep) and more than the framework's JSON code, which
// recurses once per level, can take on a small stack.
inline constexpr int maxDepth = 64;

// value as JSON text that always reads back with read(). The framework's writer spells a
// value JSON has no form for (undefined, a method, binary data, an object that is not a
// DynamicObject) as bare words or nothing, which makes the whole text unreadable; such a
// value is written as null instead, as a browser's JSON.stringify does in an array, and so is
// an array or object nested deeper than maxDepth. Numbers keep up to maxDecimalPlaces
// decimals; the text spans lines unless allOnOneLine.
juce::String write (const juce::var& value, bool allOnOneLine, int maxDecimalPlaces);

// The value a JSON text holds, or void when it is not JSON or nests deeper than maxDepth
// (which the framework's parser would follow until the stack ran out).
juce::var read (const juce::String& text);
} // namespace velmora::JsonText
