#include "engine/store/ShapeFile.h"

#include "engine/store/CurveRecord.h"
#include "engine/store/JsonText.h"
#include "engine/store/Utf8Text.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

namespace velmora::ShapeFile
{
namespace
{
    // A hidden sibling that no other process, and no other write of this one, can be using.
    // Two processes that happen to pick the same name would write into one file and could
    // move each other's half-written text over the target.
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

    // Reads what the opened file holds, to its end, or up to limit + 1 bytes. File's own
    // loading takes the length from the path instead, so when another instance replaces the
    // library while it reads, it cuts the old text at the new one's length: the library would
    // read as empty, and the next save would write the user's shapes away.
    std::optional<juce::MemoryBlock> readBytes (const juce::File& file, juce::int64 limit)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;
        juce::MemoryBlock bytes;
        char chunk[8192];
        for (int n; static_cast<juce::int64> (bytes.getSize()) <= limit && (n = in.read (chunk, static_cast<int> (sizeof (chunk)))) > 0;)
            bytes.append (chunk, static_cast<size_t> (n));
        return bytes;
    }

    // A text editor may save the file with a byte-order mark, which is no JSON.
    size_t byteOrderMarkLength (const void* data, size_t size)
    {
        return size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    }

    Contents refused (const char* why)
    {
        return { {}, why };
    }
} // namespace

Contents read (const juce::File& file)
{
    if (! file.existsAsFile())
        return refused (cannotRead);
    if (file.getSize() > maxBytes)
        return refused (notAShapeFile);
    const auto bytes = readBytes (file, maxBytes);
    if (! bytes)
        return refused (cannotRead);
    return parse (bytes->getData(), bytes->getSize());
}

Contents parse (const void* data, size_t size)
{
    if (size == 0 || size > static_cast<size_t> (maxBytes))
        return refused (notAShapeFile);

    const auto skip = byteOrderMarkLength (data, size);
    const auto* text = static_cast<const juce::uint8*> (data) + skip;
    const auto length = size - skip;
    // A zero byte would end the text early; none belongs in JSON.
    if (! Utf8Text::isWellFormed (text, length) || std::memchr (text, 0, length) != nullptr)
        return refused (notAShapeFile);

    const auto value = JsonText::read (juce::String::fromUTF8 (reinterpret_cast<const char*> (text), static_cast<int> (length)));
    if (const auto single = shapeOf (value))
        return { { *single }, {} };

    const auto* list = value.getArray();
    if (list == nullptr || list->size() > maxShapes)
        return refused (notAShapeFile);

    Contents contents;
    contents.shapes.ensureStorageAllocated (list->size());
    for (const auto& element : *list)
    {
        const auto shape = shapeOf (element);
        if (! shape)
            return refused (notAShapeFile);
        contents.shapes.add (*shape);
    }
    return contents;
}

std::optional<juce::var> shapeOf (const juce::var& element)
{
    const auto record = CurveRecord::fromVar (element);
    if (! record)
        return std::nullopt;
    auto shape = record->toVar();
    if (const auto& given = element["name"]; given.isString())
    {
        juce::String name;
        for (const auto c : given.toString())
            name += c >= 0x20 && c != 0x7f ? c : juce::juce_wchar (' ');
        name = name.trim().substring (0, maxNameLength).trimEnd();
        if (name.isNotEmpty())
            shape.getDynamicObject()->setProperty ("name", name);
    }
    return shape;
}

juce::Array<juce::var> shapesOf (const juce::var& list)
{
    juce::Array<juce::var> shapes;
    if (const auto* elements = list.getArray())
        for (const auto& element : *elements)
            if (const auto shape = shapeOf (element))
                shapes.add (*shape);
    return shapes;
}

juce::String readText (const juce::File& file)
{
    const auto bytes = readBytes (file, std::numeric_limits<juce::int64>::max());
    if (! bytes)
        return {};
    const auto skip = byteOrderMarkLength (bytes->getData(), bytes->getSize());
    return juce::String::fromUTF8 (static_cast<const char*> (bytes->getData()) + skip, static_cast<int> (bytes->getSize() - skip));
}

bool write (const juce::File& file, const juce::var& value)
{
    file.getParentDirectory().createDirectory();

    // Always text that reads back: a value JSON cannot hold would make the whole file read
    // as nothing, and for the library the next save would write the user's shapes away.
    const auto text = JsonText::write (value, false, 15);

    // File::replaceWithText would move a half-written temporary file over the target when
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
} // namespace velmora::ShapeFile
