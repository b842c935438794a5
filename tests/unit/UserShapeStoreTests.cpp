// The user's shape library file: shared by every instance, and never left damaged by a
// failed or concurrent write. Each test points HOME at a folder of its own.
#include "engine/VelmoraAudioProcessor.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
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

juce::String json (const juce::var& v) { return juce::JSON::toString (v, true); }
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

    // A folder where the file should be is no file either.
    file().deleteFile();
    ASSERT_TRUE (file().createDirectory());
    EXPECT_EQ (json (p.getUserShapes()), "[]");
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
