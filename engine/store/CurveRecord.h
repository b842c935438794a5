#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmora
{
// A curve as it leaves velmora and comes back as text: on the clipboard, and as each shape of
// a shape file or the user's library. Its JSON form is {"interp": "smooth" or "step",
// "nodes": [[x, y], ...]}, the form the custom curve's record and the page use.
//
// Text from outside is read strictly, since anything can be on a clipboard or in a file:
// nothing that is not exactly such a record is taken, and no number that is not finite.
// Coordinates are clamped to [0, 1] and the nodes ordered by x, as the processor plays them,
// so two records of the same curve are equal.
struct CurveRecord
{
    struct Node
    {
        double x = 0.0, y = 0.0;
    };

    std::vector<Node> nodes;
    bool step = false;

    // More nodes than any drawn curve or gate has; a longer list is not a curve of velmora's.
    static constexpr int maxNodes = 1024;
    // Room for maxNodes nodes written out at full precision, with some spacing.
    static constexpr int maxTextLength = 1 << 18;

    // The one reader of node lists, in either of two ways; both order the nodes by x, nodes of
    // equal x as the list gives them.
    //  - strictly, for text from outside: each element [x, y] or {"x": x, "y": y} of finite
    //    numbers, clamped to [0, 1]; nothing when any element is not, or for fewer than 2 or
    //    more than maxNodes;
    //  - leniently, as any caller's node list plays (the page's, a state's, a program's): every
    //    element a node, the first two entries of an array or an object's "x" and "y", each as
    //    the number it converts to in single precision, 0 when that is not finite, clamped to
    //    [0, 1]; a missing coordinate is 0, and so is anything else.
    enum class Reading
    {
        strict,
        lenient,
    };
    static std::optional<std::vector<Node>> readNodes (const juce::var& list, Reading reading);

    // The record value holds: an object whose "nodes" is an array of 2 to maxNodes nodes, each
    // [x, y] or {"x": x, "y": y} of finite numbers, and whose "interp", when present, is
    // "smooth" or "step". Nothing for anything else.
    static std::optional<CurveRecord> fromVar (const juce::var& value);

    // The record a text holds, as fromVar reads it; nothing for a text longer than
    // maxTextLength characters or that is not JSON.
    static std::optional<CurveRecord> parse (const juce::String& text);

    // {"interp", "nodes"}, as the processor's setCustomCurve and the page take it.
    juce::var toVar() const;

    // toVar as one line of JSON; parse reads it back as the same curve.
    juce::String toText() const;
};
} // namespace velmora
