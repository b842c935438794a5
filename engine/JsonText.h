#pragma once

#include <juce_core/juce_core.h>

namespace velmora::JsonText
{
// value as JSON text that always reads back. The framework's writer spells a value JSON has
// no form for (undefined, a method, binary data, an object that is not a DynamicObject) as
// bare words or nothing, which makes the whole text unreadable; such a value is written as
// null instead, as a browser's JSON.stringify does in an array. Numbers keep up to
// maxDecimalPlaces decimals; the text spans lines unless allOnOneLine.
juce::String write (const juce::var& value, bool allOnOneLine, int maxDecimalPlaces);
} // namespace velmora::JsonText
