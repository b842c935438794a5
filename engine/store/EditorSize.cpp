#include "engine/store/EditorSize.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
    const juce::Identifier widthAttribute { "editorWidth" }, heightAttribute { "editorHeight" };

    // A restored attribute is text; it counts only when the whole text is one finite number,
    // so "abc" or "12px" falls back to the default instead of reading as 0 or 12.
    int side (const juce::ValueTree& state, const juce::Identifier& name, int fallback, int low, int high)
    {
        const auto& value = state.getProperty (name);
        double number = 0.0;
        if (value.isString())
        {
            const auto text = value.toString().trim();
            auto p = text.getCharPointer();
            number = juce::CharacterFunctions::readDoubleValue (p);
            if (text.isEmpty() || ! p.isEmpty())
                return fallback;
        }
        else if (value.isInt() || value.isInt64() || value.isDouble())
        {
            number = static_cast<double> (value);
        }
        else
        {
            return fallback;
        }
        return std::isfinite (number) ? static_cast<int> (std::round (std::clamp (number, static_cast<double> (low), static_cast<double> (high))))
                                      : fallback;
    }
} // namespace

EditorSize EditorSize::clamped (int w, int h) noexcept
{
    return { std::clamp (w, minWidth, maxWidth), std::clamp (h, minHeight, maxHeight) };
}

EditorSize EditorSize::readFrom (const juce::ValueTree& state)
{
    return { side (state, widthAttribute, defaultWidth, minWidth, maxWidth),
             side (state, heightAttribute, defaultHeight, minHeight, maxHeight) };
}

void EditorSize::writeTo (juce::ValueTree& state) const
{
    const auto size = clamped (width, height);
    if (size == EditorSize {})
    {
        state.removeProperty (widthAttribute, nullptr);
        state.removeProperty (heightAttribute, nullptr);
        return;
    }
    state.setProperty (widthAttribute, size.width, nullptr);
    state.setProperty (heightAttribute, size.height, nullptr);
}
} // namespace velmora
