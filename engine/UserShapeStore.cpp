#include "engine/UserShapeStore.h"

#include "engine/JsonText.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <unistd.h>
#endif

#include <atomic>
#include <cstring>

namespace velmora::UserShapeStore
{
namespace
{
    // A hidden sibling that no other process, and no other write of this one, can be using.
    // Two processes that happen to pick the same name would write into one file and could
    // move each other's half-written text over the library.
    juce::File privateTemporaryFor (const juce::File& target)
    {
        static std::atomic<int> counter { 0 };
       #if JUCE_WINDOWS
        const auto process = static_cast<juce::int64> (GetCurrentProcessId());
       #else
        const auto process = static_cast<juce::int64> (getpid());
       #endif
        return target.getSiblingFile ("." + target.getFileName() + "." + juce::String (process) + "."
                                      + juce::String (counter++) + ".tmp");
    }
    // Reads what the opened file holds, to its end. File::loadFileAsString takes the length
    // from the path instead, so when another instance replaces the library while it reads,
    // it cuts the old text at the new one's length: the library would read as empty, and
    // the next save would write the user's shapes away.
    juce::String readWholeFile (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};
        juce::MemoryBlock bytes;
        char chunk[8192];
        for (int n; (n = in.read (chunk, static_cast<int> (sizeof (chunk)))) > 0;)
            bytes.append (chunk, static_cast<size_t> (n));
        // A text editor may have saved the file with a byte-order mark, which is no JSON: the
        // library would read as empty, and the next save would write the shapes away.
        const auto* text = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();
        if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        {
            text += 3;
            size -= 3;
        }
        return juce::String::fromUTF8 (text, static_cast<int> (size));
    }
} // namespace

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
        if (auto parsed = JsonText::read (readWholeFile (file)); parsed.isArray())
            return parsed;
    return juce::Array<juce::var>();
}

bool setUserShapes (const juce::var& list)
{
    const auto file = getUserShapesFile();
    file.getParentDirectory().createDirectory();

    // Always text that reads back: a value JSON cannot hold would make the whole library read
    // as empty, and the next save would write the user's shapes away.
    const auto text = JsonText::write (list, false, 15);

    // File::replaceWithText would move a half-written temporary file over the library when
    // the write fails (a full disk, say), so the write is checked before the move.
    juce::TemporaryFile temporary (file, privateTemporaryFor (file));
    {
        temporary.getFile().deleteFile(); // left by a crash: start empty, not appended to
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
