#include "engine/store/PresetStore.h"

#include "engine/store/ShapeFile.h"

#include <algorithm>

namespace velmora::PresetStore
{
namespace
{
    constexpr int maxStemBytes = 200;
    constexpr int maxFileNameBytes = 255;

    bool isReservedDeviceName (const juce::String& stem)
    {
        static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                                 "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                                 "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
        return devices.contains (stem.upToFirstOccurrenceOf (".", false, false).trimEnd(), true);
    }

    // The first of stem.json, stem 2.json, ... that is free, or is `own` (the file being renamed).
    juce::File freeFileFor (const juce::String& name, const juce::File& own)
    {
        const auto stem = fileStemFor (name);
        for (int n = 1; n < 1000; ++n)
        {
            const auto candidate = getPresetsFolder().getChildFile (stem + (n > 1 ? " " + juce::String (n) : juce::String()) + ".json");
            if (candidate == own || ! candidate.exists())
                return candidate;
        }
        return {};
    }

    const Entry* named (const std::vector<Entry>& entries, const juce::String& name, const juce::String& except)
    {
        for (const auto& entry : entries)
            if (! entry.damaged && entry.file != except && entry.name.equalsIgnoreCase (name))
                return &entry;
        return nullptr;
    }

    Result taken (const Entry& entry)
    {
        return { "There is already a preset named \"" + entry.name + "\"", true, entry };
    }
} // namespace

juce::File getPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("velmora").getChildFile ("presets");
}

std::vector<Entry> list()
{
    auto files = getPresetsFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json");
    files.sort();
    std::vector<Entry> entries;
    for (const auto& file : files)
    {
        if (static_cast<int> (entries.size()) >= maxListed)
            break;
        const auto contents = PresetFile::read (file);
        if (contents.preset)
            entries.push_back ({ contents.preset->name, file.getFileName(), false });
        else
            entries.push_back ({ file.getFileNameWithoutExtension(), file.getFileName(), true });
    }
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name, false) < 0; });
    return entries;
}

std::optional<juce::File> fileNamed (const juce::String& fileName)
{
    if (fileName.isEmpty() || fileName.getNumBytesAsUTF8() > maxFileNameBytes || fileName.containsAnyOf ("/\\")
        || fileName.startsWithChar ('.') || ! fileName.endsWith (".json"))
        return std::nullopt;
    const auto folder = getPresetsFolder();
    const auto file = folder.getChildFile (fileName);
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return std::nullopt;
    return file;
}

juce::String fileStemFor (const juce::String& name)
{
    juce::String stem;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool reserved = c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c);
        stem << (reserved ? juce::String ("_") : juce::String::charToString (c));
    }
    stem = stem.trimCharactersAtStart (". ").trimCharactersAtEnd (". ");
    if (isReservedDeviceName (stem))
        stem = "_" + stem;

    // Cut at a character, so the name stays UTF-8.
    if (stem.getNumBytesAsUTF8() > maxStemBytes)
    {
        juce::String cut;
        for (auto p = stem.getCharPointer(); ! p.isEmpty();)
        {
            const auto next = cut + juce::String::charToString (p.getAndAdvance());
            if (next.getNumBytesAsUTF8() > maxStemBytes)
                break;
            cut = next;
        }
        stem = cut.trimCharactersAtEnd (". ");
    }
    return stem.isEmpty() ? juce::String ("preset") : stem;
}

PresetFile::Contents load (const juce::String& fileName)
{
    const auto file = fileNamed (fileName);
    if (! file || ! file->existsAsFile())
        return { std::nullopt, noSuchPreset, {} };
    return PresetFile::read (*file);
}

Result save (const juce::String& given, const PresetFile::Settings& settings, bool replace)
{
    const auto name = PresetFile::cleanName (given);
    if (name.isEmpty())
        return { noName, false, {} };

    juce::File target;
    const auto entries = list();
    if (const auto* existing = named (entries, name, {}))
    {
        if (! replace)
            return taken (*existing);
        target = getPresetsFolder().getChildFile (existing->file);
    }
    else
    {
        target = freeFileFor (name, {});
    }
    if (target == juce::File() || ! PresetFile::write (target, { name, settings }))
        return { cannotSave, false, {} };
    return { {}, false, { name, target.getFileName(), false } };
}

Result rename (const juce::String& fileName, const juce::String& given)
{
    const auto source = fileNamed (fileName);
    if (! source || ! source->existsAsFile())
        return { noSuchPreset, false, {} };
    auto contents = PresetFile::read (*source);
    if (! contents.preset)
        return { contents.error, false, {} };

    const auto name = PresetFile::cleanName (given);
    if (name.isEmpty())
        return { noName, false, {} };
    const auto entries = list();
    if (const auto* existing = named (entries, name, fileName))
        return taken (*existing);
    if (name == contents.preset->name)
        return { {}, false, { name, fileName, false } };

    const auto target = freeFileFor (name, *source);
    auto* json = contents.json.getDynamicObject();
    if (target == juce::File() || json == nullptr)
        return { cannotRename, false, {} };
    json->setProperty ("name", name);
    if (! ShapeFile::write (target, contents.json))
        return { cannotRename, false, {} };
    // Both files would be two presets: the new one goes again when the old cannot.
    if (target != *source && ! source->deleteFile())
    {
        target.deleteFile();
        return { cannotRename, false, {} };
    }
    return { {}, false, { name, target.getFileName(), false } };
}

juce::String remove (const juce::String& fileName)
{
    const auto file = fileNamed (fileName);
    if (! file || ! file->existsAsFile())
        return noSuchPreset;
    return file->deleteFile() ? juce::String() : juce::String (cannotDelete);
}
} // namespace velmora::PresetStore
