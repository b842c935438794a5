#include "engine/UserShapeStore.h"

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
        if (auto parsed = juce::JSON::parse (file.loadFileAsString()); parsed.isArray())
            return parsed;
    return juce::Array<juce::var>();
}

bool setUserShapes (const juce::var& list)
{
    const auto file = getUserShapesFile();
    file.getParentDirectory().createDirectory();

    const auto text = juce::JSON::toString (list, false, 15);

    // File::replaceWithText would move a half-written temporary file over the library when
    // the write fails (a full disk, say), so the write is checked before the move.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return false;
        if (! out.writeText (text, false, false, "\r\n"))
            return false;
        out.flush();
        // A short final write sets no error status, so the size on disk is checked too.
        if (out.getStatus().failed() || temporary.getFile().getSize() != out.getPosition())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace velmora::UserShapeStore
