#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
// The window's size as a project keeps it: two attributes on the state's root element, which
// versions before them ignore. A window at its default size writes none, so a project whose
// window was never resized saves exactly as before.
struct EditorSize
{
    static constexpr int defaultWidth = 960, defaultHeight = 464;
    static constexpr int minWidth = 520, minHeight = 252, maxWidth = 1600, maxHeight = 780;

    int width = defaultWidth;
    int height = defaultHeight;

    // Within the limits: each side clamped to its range.
    static EditorSize clamped (int width, int height) noexcept;

    // The size a state tree records, each side clamped to its range; a side that is missing
    // or not a finite number takes its default.
    static EditorSize readFrom (const juce::ValueTree& state);

    // Records the size (clamped) on state, or removes the record at the default size.
    void writeTo (juce::ValueTree& state) const;

    bool operator== (const EditorSize& other) const noexcept { return width == other.width && height == other.height; }
    bool operator!= (const EditorSize& other) const noexcept { return ! operator== (other); }
};
} // namespace velmora
