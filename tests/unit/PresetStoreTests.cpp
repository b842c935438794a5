// The user's presets: one file each in the presets folder, names made safe as file names,
// damaged files refused without changing anything, writes that never leave half a file, and
// everything a project keeps of the sound coming back from a preset. Each test points HOME at
// a folder of its own.
#include "engine/model/FactoryPrograms.h"
#include "engine/store/PresetFile.h"
#include "engine/store/PresetStore.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using velmora::test::json;
using namespace velmora;

juce::File folder() { return PresetStore::getPresetsFolder(); }

juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder().getChildFile (name);
    folder().createDirectory();
    file.deleteFile();
    file.create();
    file.appendData (bytes.getData(), bytes.getSize());
    return file;
}

juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::var smooth (double lift) { return juce::JSON::parse ("{\"nodes\": [[0, " + juce::String (lift) + "], [0.4, 1], [1, 0.1]]}"); }
juce::var gate (int towers)
{
    juce::String nodes;
    for (int k = 0; k < towers; ++k)
        nodes << (k ? ", " : "") << "[" << juce::String (k / static_cast<double> (towers)) << ", " << (k % 2) << "]";
    return juce::JSON::parse ("{\"interp\": \"step\", \"nodes\": [" + nodes + "]}");
}

// Settings with every parameter away from its default and every pattern a curve of its own:
// stock shapes, smooth curves and gates, some stock patterns keeping a custom curve they had.
PresetFile::Settings unusualSettings()
{
    PresetFile::Settings settings;
    for (const auto& info : parameterTable)
    {
        float value = 0.0f;
        switch (info.kind)
        {
            case ParamKind::number: value = info.minimum + 0.37f * (info.maximum - info.minimum); break;
            case ParamKind::whole: value = std::round (info.minimum + 0.7f * (info.maximum - info.minimum)); break;
            case ParamKind::choice: value = static_cast<float> (info.choices().size() - 1); break;
            case ParamKind::toggle: value = 1.0f - info.defaultValue; break;
        }
        if (info.step > 0.0f)
            value = std::round (value / info.step) * info.step;
        settings.values[indexOf (info.param)] = value;
    }
    for (int p = 0; p < numPatterns; ++p)
    {
        auto& pattern = settings.patterns[static_cast<size_t> (p)];
        pattern.curve = p % 3 == 0 ? p % 6 : 6;
        if (p % 3 == 1 || p == 3)
            pattern.custom = PresetFile::curveOf (smooth (p / 20.0));
        else if (p % 3 == 2)
            pattern.custom = PresetFile::curveOf (gate (4 + p));
    }
    return settings;
}

// Every pattern's table as it plays once chosen.
std::vector<std::vector<float>> playedTables (VelmoraAudioProcessor& p)
{
    std::vector<std::vector<float>> tables;
    for (int k = 0; k < numPatterns; ++k)
    {
        const auto* table = p.getPatterns().chosenTable (k);
        tables.emplace_back (table, table + curveTableSize);
    }
    return tables;
}

juce::String textOf (const PresetFile::Settings& settings)
{
    return velmora::test::json (PresetFile::toVar ({ "same", settings }));
}

class Presets : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder().isAChildOf (home.folder())); }

    velmora::test::TemporaryHome home;
};
} // namespace

TEST_F (Presets, LiveInTheirOwnFolderBesideTheShapeLibrary)
{
    EXPECT_EQ (folder().getParentDirectory(), VelmoraAudioProcessor::getUserShapesFile().getParentDirectory());
    EXPECT_EQ (folder().getFileName(), "presets");
    EXPECT_TRUE (PresetStore::list().empty()) << "no folder yet, no presets";

    const auto saved = PresetStore::save ("Verse", unusualSettings(), false);
    ASSERT_TRUE (saved.error.isEmpty()) << saved.error;
    EXPECT_EQ (saved.entry.file, "Verse.json");
    EXPECT_TRUE (folder().getChildFile ("Verse.json").existsAsFile());

    // JSON as the file format says, with CR LF line ends like the shape library.
    const auto text = folder().getChildFile ("Verse.json").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("{")) << text.substring (0, 40);
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto value = juce::JSON::parse (text);
    EXPECT_EQ (value["format"].toString(), "velmora preset");
    EXPECT_EQ (static_cast<int> (value["version"]), 1);
    EXPECT_EQ (value["name"].toString(), "Verse");
    EXPECT_EQ (value["parameters"].getDynamicObject()->getProperties().size(), numParameters);
    EXPECT_EQ (value["patterns"].size(), numPatterns);
}

// A name becomes a file name that stays in the folder and that any system takes.
TEST_F (Presets, NamesBecomeSafeFileNames)
{
    const struct
    {
        const char* name;
        const char* stem;
    } cases[] {
        { "Verse Pump", "Verse Pump" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "..", "preset" },
        { ".hidden", "hidden" },
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
        { "ends with dots...", "ends with dots" },
        { "CON", "_CON" },
        { "lpt1.mix", "_lpt1.mix" },
        { "Läuft – 128 bpm 🎛", "Läuft – 128 bpm 🎛" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = juce::String::fromUTF8 (c.name);
        EXPECT_EQ (PresetStore::fileStemFor (name), juce::String::fromUTF8 (c.stem));
        const auto saved = PresetStore::save (name, unusualSettings(), false);
        ASSERT_TRUE (saved.error.isEmpty()) << saved.error;
        const auto file = PresetStore::fileNamed (saved.entry.file);
        ASSERT_TRUE (file.has_value());
        EXPECT_EQ (file->getParentDirectory(), folder());
        EXPECT_EQ (PresetStore::load (saved.entry.file).preset->name, name);
    }

    // However long the name, the file name fits any file system, cut at a character.
    const auto longStem = PresetStore::fileStemFor (juce::String::repeatedString (juce::String::fromUTF8 ("ü"), 300));
    EXPECT_LE (longStem.getNumBytesAsUTF8(), 200u);
    EXPECT_EQ (longStem, juce::String::repeatedString (juce::String::fromUTF8 ("ü"), 100));

    // A name's control characters and runs of white space go; a name of nothing is none.
    EXPECT_EQ (PresetFile::cleanName ("  Drop\t\tGate\n 2 \x01"), "Drop Gate 2");
    EXPECT_EQ (PresetFile::cleanName (juce::String::repeatedString ("x", 500)).length(), PresetFile::maxNameLength);
    for (const char* nothing : { "", "   ", "\t\n", "\x01\x02" })
        EXPECT_EQ (PresetStore::save (nothing, unusualSettings(), false).error, PresetStore::noName) << nothing;
}

// The window names a preset by its file; nothing it sends reaches outside the folder.
TEST_F (Presets, OnlyFilesOfTheFolderAreNamed)
{
    for (const char* outside : { "", "../shapes.json", "/etc/passwd", "sub/x.json", "..\\x.json", ".hidden.json", ".json",
                                 "x.txt", "x.JSON", "x.json/", "x.json\\" })
    {
        SCOPED_TRACE (outside);
        EXPECT_FALSE (PresetStore::fileNamed (outside).has_value());
        EXPECT_EQ (PresetStore::load (outside).error, PresetStore::noSuchPreset);
        EXPECT_EQ (PresetStore::remove (outside), PresetStore::noSuchPreset);
    }
    ASSERT_TRUE (PresetStore::fileNamed ("x 2.json").has_value());
}

// The same name (whatever its case) is the same preset: replaced only when asked to, in its own
// file. Different names that make the same file name each get a file.
TEST_F (Presets, DuplicateNamesAreHandled)
{
    auto settings = unusualSettings();
    ASSERT_TRUE (PresetStore::save ("Drop", settings, false).error.isEmpty());

    const auto again = PresetStore::save ("drop", settings, false);
    EXPECT_TRUE (again.exists);
    EXPECT_EQ (again.error, "There is already a preset named \"Drop\"");
    EXPECT_EQ (again.entry.file, "Drop.json");

    settings.values[indexOf (Param::mix)] = 0.125f;
    const auto replaced = PresetStore::save ("drop", settings, true);
    ASSERT_TRUE (replaced.error.isEmpty());
    EXPECT_EQ (replaced.entry.file, "Drop.json");
    EXPECT_EQ (PresetStore::load ("Drop.json").preset->name, "drop");
    EXPECT_EQ (PresetStore::load ("Drop.json").preset->settings.values[indexOf (Param::mix)], 0.125f);

    EXPECT_EQ (PresetStore::save ("a/b", settings, false).entry.file, "a_b.json");
    EXPECT_EQ (PresetStore::save ("a:b", settings, false).entry.file, "a_b 2.json");
    EXPECT_EQ (PresetStore::save ("a*b", settings, false).entry.file, "a_b 3.json");

    std::vector<juce::String> names;
    for (const auto& entry : PresetStore::list())
        names.push_back (entry.name);
    EXPECT_EQ (names, (std::vector<juce::String> { "a*b", "a/b", "a:b", "drop" }));
}

// Every parameter and all twelve patterns go into a preset and come back exactly as the
// processor held them, in another instance, playing the same tables.
TEST_F (Presets, EveryParameterAndPatternRoundTrips)
{
    VelmoraAudioProcessor source;
    source.getPresetSession().apply (unusualSettings());
    const auto held = source.getPresetSession().capture();
    for (const auto& info : parameterTable)
        EXPECT_NE (held.values[indexOf (info.param)], info.defaultValue) << info.id << " is still at its default";

    const auto saved = source.getPresetSession().save ("Everything", false);
    ASSERT_TRUE (saved.error.isEmpty()) << saved.error;

    VelmoraAudioProcessor other;
    ASSERT_TRUE (other.getPresetSession().loadUser (saved.entry.file).isEmpty());
    EXPECT_EQ (textOf (other.getPresetSession().capture()), textOf (held));
    EXPECT_EQ (playedTables (other), playedTables (source));
    // The pattern the preset names plays at once, and the curve control shows its choice.
    EXPECT_EQ (other.getActivePattern(), 8);
    EXPECT_EQ (other.getParameterState().getRawParameterValue ("curve")->load(), 6.0f);

    const auto status = other.getPresetSession().status();
    EXPECT_EQ (status.current.name, "Everything");
    EXPECT_EQ (status.current.kind, "user");
    EXPECT_EQ (status.current.file, "Everything.json");
    EXPECT_FALSE (status.changed);
}

// A factory program saved as a preset is that program, gate and all.
TEST_F (Presets, AFactoryProgramSavedAsAPresetPlaysTheProgram)
{
    const auto& programs = getFactoryPrograms();
    for (int index : { 5, 4 })
    {
        SCOPED_TRACE (programs[static_cast<size_t> (index)].name);
        VelmoraAudioProcessor source;
        source.setCurrentProgram (index);
        EXPECT_EQ (source.getPresetSession().status().current.name, programs[static_cast<size_t> (index)].name);
        EXPECT_FALSE (source.getPresetSession().status().changed);
        const auto saved = source.getPresetSession().save ("mine " + juce::String (index), false);
        ASSERT_TRUE (saved.error.isEmpty());

        VelmoraAudioProcessor other, reference;
        reference.setCurrentProgram (index);
        ASSERT_TRUE (other.getPresetSession().loadUser (saved.entry.file).isEmpty());
        EXPECT_EQ (textOf (other.getPresetSession().capture()), textOf (reference.getPresetSession().capture()));
        EXPECT_EQ (playedTables (other), playedTables (reference));
    }
}

// A file that is no preset is refused with one plain sentence, and loading it changes nothing.
TEST_F (Presets, DamagedFilesAreRefusedAndChangeNothing)
{
    const auto good = juce::JSON::toString (PresetFile::toVar ({ "fine", unusualSettings() }), true);
    // The good file with one thing changed.
    const auto edited = [&good] (const std::function<void (juce::DynamicObject&)>& change)
    {
        auto json = juce::JSON::parse (good);
        change (*json.getDynamicObject());
        return bytesOf (juce::JSON::toString (json, true));
    };
    const auto set = [&edited] (const char* key, juce::var value)
    {
        return edited ([=] (juce::DynamicObject& file) { file.setProperty (key, value); });
    };
    const auto setParameter = [&edited] (const char* id, juce::var value)
    {
        return edited ([=] (juce::DynamicObject& file) { file.getProperty ("parameters").getDynamicObject()->setProperty (id, value); });
    };
    const auto setPattern = [&edited] (const char* json)
    {
        return edited ([=] (juce::DynamicObject& file) { file.getProperty ("patterns").getArray()->set (0, juce::JSON::parse (json)); });
    };

    const juce::uint8 binary[] { 0x7f, 'E', 'L', 'F', 0x02, 0x01, 0x00, 0xff, 0xc0 };
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "binary", juce::MemoryBlock (binary, sizeof (binary)) },
        { "not JSON", bytesOf ("preset: yes") },
        { "cut short", bytesOf (good.dropLastCharacters (40)) },
        { "a shape file", bytesOf (R"([{"nodes": [[0, 0], [1, 1]]}])") },
        { "another format", set ("format", "velmora shapes") },
        { "version 0", set ("version", 0) },
        { "version 1.5", set ("version", 1.5) },
        { "version as text", set ("version", "1") },
        { "a name that is a number", set ("name", 3) },
        { "a blank name", set ("name", " \t ") },
        { "parameters as a list", set ("parameters", juce::Array<juce::var> { 1, 2 }) },
        { "a parameter as text", setParameter ("depth", "loud") },
        { "a parameter as a list", setParameter ("depth", juce::Array<juce::var> { 0.5 }) },
        { "a number parameter as true", setParameter ("depth", true) },
        { "eleven patterns", edited ([] (juce::DynamicObject& file) { file.getProperty ("patterns").getArray()->remove (0); }) },
        { "a pattern that is a number", setPattern ("6") },
        { "a choice past Custom", setPattern (R"({"curve": 7})") },
        { "a choice of half", setPattern (R"({"curve": 0.5})") },
        { "a pattern without a choice", setPattern (R"({"custom": {"nodes": [[0, 1], [1, 0]]}})") },
        { "a curve of one node", setPattern (R"({"curve": 6, "custom": {"nodes": [[0, 1]]}})") },
        { "a curve as text", setPattern (R"({"curve": 6, "custom": "[[0, 1], [1, 0]]"})") },
        { "nested past any preset", bytesOf (juce::String::repeatedString ("[", 100000)) },
        { "larger than any preset", set ("name", juce::String::repeatedString (" ", static_cast<int> (PresetFile::maxBytes)) + "fine") },
    };

    VelmoraAudioProcessor p;
    p.getPresetSession().apply (unusualSettings());
    const auto stateBefore = velmora::test::saveState (p);
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        writeFile ("damaged.json", bytes);
        EXPECT_EQ (PresetStore::load ("damaged.json").error, PresetFile::notAPreset);
        EXPECT_EQ (p.getPresetSession().loadUser ("damaged.json"), PresetFile::notAPreset);
        EXPECT_EQ (velmora::test::saveState (p), stateBefore);
        ASSERT_EQ (PresetStore::list().size(), 1u);
        EXPECT_TRUE (PresetStore::list().front().damaged);
        EXPECT_EQ (PresetStore::list().front().name, "damaged");
    }
    EXPECT_EQ (p.getPresetSession().loadUser ("gone.json"), PresetStore::noSuchPreset);

    // What a person editing the file by hand may well leave is still the preset: a byte-order
    // mark, a toggle as true, a value past its range, a parameter left out or null, keys of
    // their own.
    const auto byHandText = edited ([] (juce::DynamicObject& file)
    {
        auto& parameters = *file.getProperty ("parameters").getDynamicObject();
        parameters.setProperty ("listen", true);
        parameters.setProperty ("depth", 4);
        parameters.removeProperty ("swing");
        parameters.setProperty ("band", juce::var());
        file.setProperty ("note", "mine");
    });
    juce::MemoryBlock byHandBytes ("\xef\xbb\xbf", 3);
    byHandBytes.append (byHandText.getData(), byHandText.getSize());
    writeFile ("by hand.json", byHandBytes);
    const auto byHand = PresetStore::load ("by hand.json");
    ASSERT_TRUE (byHand.preset.has_value()) << byHand.error;
    EXPECT_EQ (byHand.preset->settings.values[indexOf (Param::listen)], 1.0f);
    EXPECT_EQ (byHand.preset->settings.values[indexOf (Param::depth)], 1.0f);
    EXPECT_EQ (byHand.preset->settings.values[indexOf (Param::swing)], 0.0f);
    EXPECT_EQ (byHand.preset->settings.values[indexOf (Param::band)], 1.0f);
}

// A write that cannot complete (the file size limit, which binds as a full disk would) leaves
// the preset as it was, and no temporary file beside it.
TEST_F (Presets, AFailedWriteKeepsThePresetWhole)
{
    ASSERT_TRUE (PresetStore::save ("Keep", unusualSettings(), false).error.isEmpty());
    const auto file = folder().getChildFile ("Keep.json");
    const auto before = contentsOf (file);

    auto bigger = unusualSettings();
    for (auto& pattern : bigger.patterns)
        pattern.custom = PresetFile::curveOf (gate (1000));

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        setrlimit (RLIMIT_FSIZE, &limit);
        _exit (PresetStore::save ("Keep", bigger, true).error == PresetStore::cannotSave ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the save did not say it failed";

    EXPECT_EQ (contentsOf (file), before);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// Two processes saving the same preset in turn: whenever anyone reads it, it is one of the two,
// whole.
TEST_F (Presets, TwoWritersAlwaysLeaveAWholePreset)
{
    auto mine = unusualSettings(), theirs = unusualSettings();
    theirs.values[indexOf (Param::mix)] = 0.5f;
    for (auto& pattern : theirs.patterns)
        pattern.custom = PresetFile::curveOf (gate (200));
    ASSERT_TRUE (PresetStore::save ("Shared", mine, false).error.isEmpty());

    constexpr int writes = 300;
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        for (int i = 0; i < writes; ++i)
            PresetStore::save ("Shared", theirs, true);
        _exit (0);
    }

    int broken = 0;
    for (int i = 0; i < writes; ++i)
    {
        PresetStore::save ("Shared", mine, true);
        const auto read = PresetStore::load ("Shared.json");
        broken += read.preset && (textOf (read.preset->settings) == textOf (mine) || textOf (read.preset->settings) == textOf (theirs)) ? 0 : 1;
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_EQ (broken, 0);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (Presets, RenameAndDelete)
{
    VelmoraAudioProcessor p;
    ASSERT_TRUE (p.getPresetSession().save ("Verse", false).error.isEmpty());
    ASSERT_TRUE (PresetStore::save ("Chorus", unusualSettings(), false).error.isEmpty());

    // A later velmora's keys stay in a renamed file.
    auto json = juce::JSON::parse (folder().getChildFile ("Verse.json"));
    json.getDynamicObject()->setProperty ("later", "kept");
    ASSERT_TRUE (folder().getChildFile ("Verse.json").replaceWithText (juce::JSON::toString (json)));

    const auto renamed = p.getPresetSession().rename ("Verse.json", "Verse / Intro");
    ASSERT_TRUE (renamed.error.isEmpty()) << renamed.error;
    EXPECT_EQ (renamed.entry.file, "Verse _ Intro.json");
    EXPECT_FALSE (folder().getChildFile ("Verse.json").exists());
    EXPECT_EQ (juce::JSON::parse (folder().getChildFile ("Verse _ Intro.json"))["later"].toString(), "kept");
    // The current preset follows its file.
    EXPECT_EQ (p.getPresetSession().status().current.name, "Verse / Intro");
    EXPECT_EQ (p.getPresetSession().status().current.file, "Verse _ Intro.json");
    EXPECT_FALSE (p.getPresetSession().status().changed);

    const auto taken = PresetStore::rename ("Verse _ Intro.json", "CHORUS");
    EXPECT_TRUE (taken.exists);
    EXPECT_TRUE (folder().getChildFile ("Verse _ Intro.json").existsAsFile());
    EXPECT_EQ (PresetStore::rename ("Verse _ Intro.json", " ").error, PresetStore::noName);
    EXPECT_EQ (PresetStore::rename ("Missing.json", "Any").error, PresetStore::noSuchPreset);
    writeFile ("broken.json", bytesOf ("{"));
    EXPECT_EQ (PresetStore::rename ("broken.json", "Fixed").error, PresetFile::notAPreset);

    // Deleting takes the file away, a damaged one too.
    EXPECT_TRUE (PresetStore::remove ("broken.json").isEmpty());
    EXPECT_TRUE (PresetStore::remove ("Chorus.json").isEmpty());
    EXPECT_EQ (PresetStore::remove ("Chorus.json"), PresetStore::noSuchPreset);
    ASSERT_EQ (PresetStore::list().size(), 1u);
    EXPECT_EQ (PresetStore::list().front().name, "Verse / Intro");
}

TEST_F (Presets, TheListIsSortedAsPeopleSortAndSkipsHiddenFiles)
{
    for (const char* name : { "pad 10", "Pad 2", "bass", "Zed" })
        ASSERT_TRUE (PresetStore::save (name, unusualSettings(), false).error.isEmpty());
    writeFile (".left by a crash.json", bytesOf ("{"));
    writeFile ("notes.txt", bytesOf ("not a preset"));

    std::vector<juce::String> names;
    for (const auto& entry : PresetStore::list())
        names.push_back (entry.name);
    EXPECT_EQ (names, (std::vector<juce::String> { "bass", "Pad 2", "pad 10", "Zed" }));
}

// The preset shown is what the settings came from, changed once any of them differs; a
// project keeps it, and at the defaults no state changes at all.
TEST_F (Presets, TheCurrentPresetAndItsChangeTravelWithTheProject)
{
    VelmoraAudioProcessor fresh;
    const auto status = [] (VelmoraAudioProcessor& p) { return p.getPresetSession().status(); };
    EXPECT_EQ (status (fresh).current.name, "Classic Pump");
    EXPECT_FALSE (status (fresh).changed);
    const auto freshState = velmora::test::saveState (fresh);
    EXPECT_FALSE (velmora::test::xmlOf (freshState)->hasAttribute ("preset"));
    fresh.setCurrentProgram (0);
    EXPECT_EQ (velmora::test::saveState (fresh), freshState) << "the first program on a fresh instance is no change";

    // Any parameter, or any pattern's curve, changes it.
    auto* depth = fresh.getParameterState().getParameter ("depth");
    depth->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (status (fresh).changed);
    depth->setValueNotifyingHost (depth->getDefaultValue());
    EXPECT_FALSE (status (fresh).changed);
    // A custom curve that plays is a change; one a pattern on a stock shape keeps is not.
    fresh.setCustomCurve (gate (8)["nodes"], gate (8), false, 11);
    EXPECT_FALSE (status (fresh).changed);
    fresh.setPatternChoice (11, 6);
    EXPECT_TRUE (status (fresh).changed);
    fresh.setCurrentProgram (6);
    EXPECT_FALSE (status (fresh).changed);
    fresh.setPatternChoice (3, 2);
    EXPECT_TRUE (status (fresh).changed);

    // A MIDI note switches the playing pattern and the curve control follows it: no change.
    ASSERT_TRUE (fresh.getPresetSession().save ("Mine", false).error.isEmpty());
    fresh.getPatterns().requestJump (3);
    fresh.followActivePattern();
    EXPECT_EQ (fresh.getParameterState().getRawParameterValue ("curve")->load(), 2.0f);
    EXPECT_FALSE (status (fresh).changed);

    // A project keeps the preset, and whether it changed.
    depth->setValueNotifyingHost (0.25f);
    VelmoraAudioProcessor reopened;
    const auto saved = velmora::test::saveState (fresh);
    reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (status (reopened).current.name, "Mine");
    EXPECT_EQ (status (reopened).current.file, "Mine.json");
    EXPECT_TRUE (status (reopened).changed);
    ASSERT_TRUE (reopened.getPresetSession().loadUser ("Mine.json").isEmpty());
    EXPECT_FALSE (status (reopened).changed);

    // A project from before presets (no "preset" on its root) is the first program's, changed
    // where it is not a fresh instance's.
    auto xml = velmora::test::xmlOf (saved);
    xml->removeAttribute ("preset");
    const auto older = velmora::test::blobOf (*xml);
    VelmoraAudioProcessor old;
    old.setStateInformation (older.getData(), static_cast<int> (older.getSize()));
    EXPECT_EQ (status (old).current.name, "Classic Pump");
    EXPECT_TRUE (status (old).changed);
    old.setStateInformation (freshState.getData(), static_cast<int> (freshState.getSize()));
    EXPECT_FALSE (status (old).changed);
}

// A/B: two slots of settings; the first switch finds the other a copy, later switches bring
// each slot's own settings and preset back, and a copy puts this slot's in the other.
TEST_F (Presets, TheCompareSlotsKeepTheirOwnSettings)
{
    VelmoraAudioProcessor p;
    auto& session = p.getPresetSession();
    auto* mix = p.getParameterState().getParameter ("mix");
    p.setCurrentProgram (5);
    const auto a = textOf (session.capture());

    session.switchSlot (1);
    EXPECT_EQ (session.status().slot, 1);
    EXPECT_TRUE (session.status().comparing);
    EXPECT_EQ (textOf (session.capture()), a) << "B starts as a copy of A";
    EXPECT_EQ (session.status().current.name, "Trance Gate 1/8");

    p.setCurrentProgram (2);
    mix->setValueNotifyingHost (0.3f);
    const auto b = textOf (session.capture());
    const auto bTables = playedTables (p);

    session.switchSlot (0);
    EXPECT_EQ (textOf (session.capture()), a);
    EXPECT_EQ (session.status().current.name, "Trance Gate 1/8");
    EXPECT_FALSE (session.status().changed);

    session.switchSlot (1);
    EXPECT_EQ (textOf (session.capture()), b);
    EXPECT_EQ (playedTables (p), bTables);
    EXPECT_EQ (session.status().current.name, "Keep the Air");
    EXPECT_TRUE (session.status().changed);

    session.copySlot();
    session.switchSlot (0);
    EXPECT_EQ (textOf (session.capture()), b) << "A holds B's settings after the copy";
    session.switchSlot (0);
    EXPECT_EQ (session.status().slot, 0);
}
