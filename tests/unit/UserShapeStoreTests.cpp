// The user's shape library file: shared by every instance, and never left damaged by a
// failed or concurrent write. Each test points HOME at a folder of its own.
#include "engine/store/ShapeFile.h"
#include "engine/store/UserShapeStore.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using velmora::test::json;
class UserShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.folder().isDirectory());
        ASSERT_TRUE (VelmoraAudioProcessor::getUserShapesFile().isAChildOf (home.folder()));
    }

    static juce::File file() { return VelmoraAudioProcessor::getUserShapesFile(); }

    static juce::var shape (double y, const char* interp = "smooth")
    {
        auto* record = new juce::DynamicObject();
        record->setProperty ("nodes", juce::Array<juce::var> { juce::Array<juce::var> { 0.0, 0.0 },
                                                               juce::Array<juce::var> { 1.0, y } });
        record->setProperty ("interp", interp);
        return record;
    }

    velmora::test::TemporaryHome home;
};

} // namespace

TEST_F (UserShapes, FirstWriteCreatesTheFolderAndFile)
{
    VelmoraAudioProcessor p;
    EXPECT_FALSE (file().getParentDirectory().exists());
    EXPECT_EQ (json (p.getUserShapes()), "[]");

    p.setUserShapes (juce::Array<juce::var>());
    ASSERT_TRUE (file().existsAsFile());
    EXPECT_EQ (file().getParentDirectory().getFileName(), "velmora");
    EXPECT_EQ (file().loadFileAsString(), "[]");
    EXPECT_EQ (json (p.getUserShapes()), "[]");
}

TEST_F (UserShapes, AnotherInstanceReadsWhatOneWrote)
{
    VelmoraAudioProcessor first, second;
    const juce::var list = juce::Array<juce::var> { shape (1.0), shape (0.3, "step") };
    first.setUserShapes (list);
    EXPECT_EQ (json (second.getUserShapes()), json (list));

    // The file is UTF-8 without a byte-order mark, with CR LF line ends.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file().loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_EQ (text[0], '[');
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (UserShapes, AnythingButAnArrayReadsAsEmpty)
{
    VelmoraAudioProcessor p;
    for (const char* content : { "{\"nodes\": []}", "null", "", "[[[", "42", "\"text\"" })
    {
        SCOPED_TRACE (content);
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        ASSERT_TRUE (file().replaceWithText (content));
        EXPECT_EQ (json (p.getUserShapes()), "[]");
    }

    // Nor is a file nested far deeper than any library, which the JSON parser would follow
    // until the stack ran out.
    ASSERT_TRUE (file().replaceWithText (juce::String::repeatedString ("[", 1000000)));
    EXPECT_EQ (json (p.getUserShapes()), "[]");

    // A folder where the file should be is no file either.
    file().deleteFile();
    ASSERT_TRUE (file().createDirectory());
    EXPECT_EQ (json (p.getUserShapes()), "[]");
}

// Edited by hand and saved with a byte-order mark, as some editors do: still the library.
TEST_F (UserShapes, FileWithAByteOrderMarkStillReads)
{
    VelmoraAudioProcessor p;
    const juce::var list = juce::Array<juce::var> { shape (0.5), shape (0.75, "step") };
    ASSERT_TRUE (file().getParentDirectory().createDirectory());
    juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);
    bytes.append (juce::JSON::toString (list).toRawUTF8(), juce::JSON::toString (list).getNumBytesAsUTF8());
    ASSERT_TRUE (file().replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (json (p.getUserShapes()), json (list));
}

TEST_F (UserShapes, NonArrayWriteIsStoredButReadsAsEmpty)
{
    VelmoraAudioProcessor p;
    p.setUserShapes (shape (0.5));
    EXPECT_TRUE (juce::JSON::parse (file().loadFileAsString()).isObject());
    EXPECT_EQ (json (p.getUserShapes()), "[]");
}

// A write that cannot complete (here: the file size limit, which binds root too, as a full
// disk would) must leave the previous library whole, and no temporary file behind.
TEST_F (UserShapes, FailedWriteKeepsThePreviousLibrary)
{
    VelmoraAudioProcessor p;
    p.setUserShapes (juce::Array<juce::var> { shape (0.25) });
    const auto before = file().loadFileAsString();

    juce::Array<juce::var> big;
    for (int i = 0; i < 400; ++i)
        big.add (shape (i / 400.0));

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 2048, 2048 };
        setrlimit (RLIMIT_FSIZE, &limit);
        p.setUserShapes (big);
        _exit (0);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));

    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// Two processes (two hosts, say) saving in turn: whenever anyone looks, the file holds one
// of the two libraries, whole, and reading it never comes back empty-handed (an empty read
// would make the next save drop the user's shapes).
TEST_F (UserShapes, TwoProcessesWritingAlwaysLeaveAWholeFile)
{
    VelmoraAudioProcessor p;
    juce::Array<juce::var> mine, theirs;
    for (int i = 0; i < 40; ++i)
    {
        mine.add (shape (0.1));
        theirs.add (shape (0.9, "step"));
    }
    p.setUserShapes (mine);

    const auto runFor = juce::RelativeTime::seconds (2.0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const auto end = juce::Time::getCurrentTime() + runFor;
        while (juce::Time::getCurrentTime() < end)
            p.setUserShapes (theirs);
        _exit (0);
    }

    int reads = 0, broken = 0;
    const auto end = juce::Time::getCurrentTime() + runFor;
    while (juce::Time::getCurrentTime() < end)
    {
        p.setUserShapes (mine);
        for (int i = 0; i < 5; ++i, ++reads)
        {
            const auto text = json (p.getUserShapes());
            broken += (text == json (mine) || text == json (theirs)) ? 0 : 1;
        }
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);

    EXPECT_GT (reads, 0);
    EXPECT_EQ (broken, 0);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

namespace
{
// A library of the size a user builds up: count shapes of 4 to 16 nodes each.
juce::var realisticLibrary (int count, juce::uint32 seed)
{
    juce::Random random (seed);
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i)
    {
        juce::Array<juce::var> nodes;
        for (int n = 4 + random.nextInt (13), k = 0; k < n; ++k)
            nodes.add (juce::Array<juce::var> { k / (n - 1.0), random.nextDouble() });
        auto* shape = new juce::DynamicObject();
        shape->setProperty ("nodes", nodes);
        shape->setProperty ("interp", random.nextBool() ? "step" : "smooth");
        list.add (shape);
    }
    return list;
}

juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}
} // namespace

// A host killed while it saves (a crash, a user ending it) must leave the library whole: the
// old text or the new one, never nothing, a piece or a mix. A child process writes the new and
// the old library in turn until it is killed at a random moment, the delays spread over a few
// writes so the kills land at every stage of one. The temporary files the killed writers
// leave behind must not disturb any later read or write.
TEST_F (UserShapes, KillingTheWriterAtAnyMomentLeavesTheOldOrTheNewLibrary)
{
    // Under AddressSanitizer each fork and write costs several times as much; the release
    // build makes the few hundred kills, the sanitizer build a third of them.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kills = 100;
#elif defined(__has_feature)
    constexpr int kills = __has_feature (address_sanitizer) ? 100 : 300;
#else
    constexpr int kills = 300;
#endif
    const auto oldList = realisticLibrary (150, 1), newList = realisticLibrary (120, 2);

    VelmoraAudioProcessor p;
    ASSERT_TRUE (velmora::UserShapeStore::setUserShapes (newList));
    const auto newText = bytesOf (file());
    const auto writeStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (velmora::UserShapeStore::setUserShapes (oldList));
    const double writeMs = (juce::Time::getMillisecondCounterHiRes() - writeStart) / 4.0;
    const auto oldText = bytesOf (file());
    ASSERT_NE (oldText, newText);
    ASSERT_GT (oldText.length(), 50000);

    // Most of a write goes to making the text; the rest (the temporary file written, synced
    // and moved) is where a kill matters most, so every other kill aims at that stretch of the
    // child's first write, the others anywhere in its first three.
    const auto textStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 4; ++i)
        ASSERT_GT (juce::JSON::toString (newList, false, 15).length(), 0);
    const double textMs = (juce::Time::getMillisecondCounterHiRes() - textStart) / 4.0;
    std::mt19937 random (7);
    std::uniform_real_distribution<double> anywhere (0.0, 3.0 * writeMs), inTheFileWork (0.8 * textMs, 1.1 * writeMs);
    int foundOld = 0, foundNew = 0, leftEmpty = 0, leftPart = 0, leftWhole = 0;
    for (int kill = 0; kill < kills; ++kill)
    {
        int ready[2];
        ASSERT_EQ (pipe (ready), 0);
        const pid_t child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            close (ready[0]);
            // Once over, so the pages it shares with the parent are its own before the timing counts.
            velmora::UserShapeStore::setUserShapes (oldList);
            const char go = 1;
            [[maybe_unused]] const auto written = write (ready[1], &go, 1);
            // Bounded, should the parent be gone.
            for (int i = 0; i < 10000; ++i)
                velmora::UserShapeStore::setUserShapes (i % 2 == 0 ? newList : oldList);
            _exit (0);
        }
        close (ready[1]);
        char go = 0;
        ASSERT_EQ (read (ready[0], &go, 1), 1);
        close (ready[0]);
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (kill % 2 == 0 ? anywhere (random) : inTheFileWork (random)));
        ASSERT_EQ (::kill (child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFSIGNALED (status));

        // The library, as the bytes on disk and as every instance reads it.
        const auto text = bytesOf (file());
        ASSERT_TRUE (text == oldText || text == newText)
            << "after kill " << kill << " the library holds " << text.length() << " bytes: " << text.substring (0, 80);
        (text == oldText ? foundOld : foundNew) += 1;
        const auto read = json (p.getUserShapes());
        ASSERT_EQ (read, json (text == oldText ? oldList : newList)) << "after kill " << kill;

        // How far the killed write had got: its temporary file, if it left one.
        for (const auto& left : file().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                             "." + file().getFileName() + "." + juce::String (child) + ".*"))
        {
            const auto size = left.getSize();
            (size == 0 ? leftEmpty : size == newText.length() || size == oldText.length() ? leftWhole : leftPart) += 1;
        }
    }

    // Whatever the killed writers left beside the library, it still reads and writes.
    const auto leftovers = file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*") - 1;
    EXPECT_TRUE (velmora::UserShapeStore::setUserShapes (newList));
    EXPECT_EQ (bytesOf (file()), newText);
    p.setUserShapes (oldList);
    EXPECT_EQ (json (p.getUserShapes()), json (oldList));

    std::printf ("%d kills, one write %.1f ms (its text %.1f ms): the library held the old text %d times and the new %d; the killed "
                 "write had left its temporary file empty %d times, half-written %d, whole %d; %d files left beside it\n",
                 kills, writeMs, textMs, foundOld, foundNew, leftEmpty, leftPart, leftWhole, leftovers);
}

namespace
{
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // File::replaceWithData deletes the file for no data; an empty file is wanted here.
    file.deleteFile();
    file.create();
    file.appendData (bytes.getData(), bytes.getSize());
    return file;
}

juce::File writeFile (const juce::File& file, const juce::String& text)
{
    return writeFile (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace

// An imported file adds only the shapes the library lacks, the same shape being the same
// interp and nodes however the file spells them and whatever it is named; an added shape
// keeps its name, and the library's own entries stay as they are.
TEST_F (UserShapes, ImportAddsOnlyTheShapesTheLibraryLacks)
{
    const auto library = juce::JSON::parse (R"([{"nodes": [[0, 0], [1, 1]], "interp": "smooth"}, "a note someone left",
                                                {"nodes": [[0, 1], [0.5, 0]], "interp": "step", "name": "gate"}])");
    ASSERT_TRUE (velmora::UserShapeStore::setUserShapes (library));

    const auto shared = writeFile (home.folder().getChildFile ("shared.json"), juce::String (R"([
        {"nodes": [{"x": 1, "y": 1}, {"x": 0, "y": 0}]},
        {"nodes": [[0, 0.5], [1, 0.25]], "interp": "smooth", "name": " soft dip "},
        {"interp": "smooth", "nodes": [[1, 0.25], [0, 0.5]], "name": "the same, named again"},
        {"nodes": [[0.5, 0], [0, 1]], "interp": "step"},
        {"nodes": [[0, 1], [0.5, 0]], "interp": "smooth"}])"));

    const auto imported = velmora::UserShapeStore::importFile (shared);
    EXPECT_TRUE (imported.error.isEmpty()) << imported.error;
    EXPECT_EQ (imported.added, 2);
    const auto expected = juce::JSON::parse (R"([{"nodes": [[0, 0], [1, 1]], "interp": "smooth"}, "a note someone left",
        {"nodes": [[0, 1], [0.5, 0]], "interp": "step", "name": "gate"},
        {"interp": "smooth", "nodes": [[0.0, 0.5], [1.0, 0.25]], "name": "soft dip"},
        {"interp": "smooth", "nodes": [[0.0, 1.0], [0.5, 0.0]]}])");
    EXPECT_EQ (json (imported.library), json (expected));
    EXPECT_EQ (json (velmora::UserShapeStore::getUserShapes()), json (expected));

    // Again: nothing new, and the file is not even written.
    const auto before = file().getLastModificationTime();
    juce::Thread::sleep (20);
    const auto again = velmora::UserShapeStore::importFile (shared);
    EXPECT_EQ (again.added, 0);
    EXPECT_EQ (json (again.library), json (expected));
    EXPECT_EQ (file().getLastModificationTime(), before);
}

// A file that is not a shape library changes nothing: not a byte of the library.
TEST_F (UserShapes, ARefusedFileLeavesTheLibraryAsItWas)
{
    ASSERT_TRUE (velmora::UserShapeStore::setUserShapes (juce::JSON::parse (R"([{"nodes": [[0, 0], [1, 1]], "interp": "smooth"}])")));
    juce::MemoryBlock before;
    ASSERT_TRUE (file().loadFileAsData (before));

    const juce::uint8 binary[] { 0x7f, 'E', 'L', 'F', 0x02, 0x01, 0x00, 0xff, 0xc0 };
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "binary", juce::MemoryBlock (binary, sizeof (binary)) },
        { "not JSON", juce::MemoryBlock ("shapes: none", 12) },
        { "one good shape and one bad", juce::MemoryBlock (R"([{"nodes": [[0, 0.3], [1, 1]]}, {"nodes": "x"}])", 47) },
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        const auto imported = velmora::UserShapeStore::importFile (writeFile (home.folder().getChildFile ("other.json"), bytes));
        EXPECT_EQ (imported.error, velmora::ShapeFile::notAShapeFile);
        EXPECT_EQ (imported.added, 0);
        juce::MemoryBlock after;
        ASSERT_TRUE (file().loadFileAsData (after));
        EXPECT_EQ (after, before);
    }
    EXPECT_EQ (velmora::UserShapeStore::importFile (home.folder().getChildFile ("missing.json")).error, velmora::ShapeFile::cannotRead);
}

// When the library cannot be written (here: the file size limit, as a full disk would), the
// import says so and the library is as it was.
TEST_F (UserShapes, ImportIntoALibraryThatCannotBeWrittenChangesNothing)
{
    ASSERT_TRUE (velmora::UserShapeStore::setUserShapes (juce::JSON::parse (R"([{"nodes": [[0, 0], [1, 1]], "interp": "smooth"}])")));
    const auto before = file().loadFileAsString();
    const auto shared = writeFile (home.folder().getChildFile ("shared.json"), juce::String (R"({"nodes": [[0, 1], [1, 0]]})"));

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { static_cast<rlim_t> (before.length() + 8), static_cast<rlim_t> (before.length() + 8) };
        setrlimit (RLIMIT_FSIZE, &limit);
        const auto imported = velmora::UserShapeStore::importFile (shared);
        _exit (imported.error == "velmora could not save its shape library" && imported.added == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the import did not say the library could not be saved";
    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
