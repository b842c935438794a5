#include "engine/store/UserShapeStore.h"

#include "engine/store/CurveRecord.h"
#include "engine/store/JsonText.h"
#include "engine/store/ShapeFile.h"

#include <set>

namespace velmora::UserShapeStore
{
juce::File getUserShapesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("velmora")
        .getChildFile ("shapes.json");
}

juce::var getUserShapes()
{
    const auto file = getUserShapesFile();
    if (file.existsAsFile())
        if (auto parsed = JsonText::read (ShapeFile::readText (file)); parsed.isArray())
            return parsed;
    return juce::Array<juce::var>();
}

bool setUserShapes (const juce::var& list)
{
    return ShapeFile::write (getUserShapesFile(), list);
}

Merge addShapes (const juce::Array<juce::var>& shapes)
{
    Merge merge;
    merge.library = getUserShapes();

    // A shape is known by its text as CurveRecord writes it: the same interp and nodes,
    // whatever its name.
    std::set<juce::String> known;
    for (const auto& shape : ShapeFile::shapesOf (merge.library))
        known.insert (CurveRecord::fromVar (shape)->toText());

    for (const auto& shape : shapes)
    {
        const auto record = CurveRecord::fromVar (shape);
        if (record && known.insert (record->toText()).second)
        {
            merge.library.append (*ShapeFile::shapeOf (shape));
            ++merge.added;
        }
    }
    merge.written = merge.added == 0 || setUserShapes (merge.library);
    if (! merge.written)
        merge.library = getUserShapes();
    return merge;
}

Import importFile (const juce::File& file)
{
    const auto contents = ShapeFile::read (file);
    if (contents.error.isNotEmpty())
        return { contents.error, {}, 0 };

    auto merge = addShapes (contents.shapes);
    if (! merge.written)
        return { "velmora could not save its shape library", {}, 0 };
    return { {}, merge.library, merge.added };
}
} // namespace velmora::UserShapeStore
