// The user's settings file: one object the same for every project and instance, written as
// safely as the shape library, keeping what it does not know. Each test points HOME at a
// folder of its own.
#include "engine/store/UserSettings.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using velmora::test::json;
namespace UserSettings = velmora::UserSettings;

class Settings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (file().isAChildOf (home.folder())); }

    static juce::File file() { return UserSettings::getFile(); }

    static void store (const juce::String& text)
    {
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        ASSERT_TRUE (file().replaceWithText (text));
    }

    velmora::test::TemporaryHome home;
};

TEST_F (Settings, LiveBesideTheShapeLibraryAndStartEmpty)
{
    EXPECT_EQ (file().getFileName(), "settings.json");
    EXPECT_EQ (file().getParentDirectory().getFileName(), "velmora");
    EXPECT_EQ (json (UserSettings::read()), "{}");
    EXPECT_EQ (UserSettings::getZoom(), 1.0);
    EXPECT_FALSE (file().getParentDirectory().exists()) << "reading writes nothing";

    ASSERT_TRUE (UserSettings::setZoom (1.25));
    EXPECT_EQ (UserSettings::getZoom(), 1.25);
    EXPECT_EQ (json (juce::JSON::parse (file().loadFileAsString())), R"({"zoom": 1.25})");
    EXPECT_TRUE (file().loadFileAsString().contains ("\r\n")) << "written as the shape library is";
}

TEST_F (Settings, KeepTheKeysTheyDoNotKnow)
{
    store (R"({"theme": "night", "recent": [1, 2], "zoom": 1.5})");
    ASSERT_TRUE (UserSettings::setZoom (1.75));
    EXPECT_EQ (json (UserSettings::read()), R"({"theme": "night", "recent": [1, 2], "zoom": 1.75})");

    ASSERT_TRUE (UserSettings::set ("later", true));
    EXPECT_EQ (json (UserSettings::read()), R"({"theme": "night", "recent": [1, 2], "zoom": 1.75, "later": true})");
}

TEST_F (Settings, ReadAnythingButAnObjectAsNone)
{
    for (const char* content : { "", "null", "[1, 2]", "\"zoom\"", "{\"zoom\": ", "{]" })
    {
        SCOPED_TRACE (content);
        store (content);
        EXPECT_EQ (json (UserSettings::read()), "{}");
        EXPECT_EQ (UserSettings::getZoom(), 1.0);
    }
    // A damaged file is replaced whole by the next write.
    ASSERT_TRUE (UserSettings::setZoom (1.1));
    EXPECT_EQ (json (UserSettings::read()), R"({"zoom": 1.1})");
}

TEST (UserSettingsZoom, IsTakenWithinItsLimits)
{
    const std::pair<juce::var, double> cases[] {
        { 1.5, 1.5 }, { 2, 2.0 }, { 2.5, 2.0 }, { 1, 1.0 }, { 0.5, 1.0 }, { -3, 1.0 }, { "1.5", 1.0 }, { true, 1.0 },
        { juce::var(), 1.0 }, { std::numeric_limits<double>::infinity(), 1.0 }, { std::nan (""), 1.0 },
    };
    for (const auto& [given, zoom] : cases)
        EXPECT_EQ (UserSettings::clampedZoom (given), zoom) << json (given);
}

TEST_F (Settings, ReadTheStoredZoomWithinItsLimits)
{
    const std::pair<const char*, double> cases[] {
        { R"({"zoom": 1.3})", 1.3 }, { R"({"zoom": 9})", 2.0 }, { R"({"zoom": 0})", 1.0 },
        { R"({"zoom": "2"})", 1.0 }, { R"({"zoom": null})", 1.0 }, { R"({"other": 2})", 1.0 },
    };
    for (const auto& [text, zoom] : cases)
    {
        SCOPED_TRACE (text);
        store (text);
        EXPECT_EQ (UserSettings::getZoom(), zoom);
    }
    ASSERT_TRUE (UserSettings::setZoom (7.0));
    EXPECT_EQ (json (UserSettings::read()), R"({"other": 2, "zoom": 2.0})");
}

// A write that cannot complete (here: the file size limit, as a full disk would) leaves the
// settings as they were, and nothing beside them.
TEST_F (Settings, AFailedWriteKeepsThePreviousSettings)
{
    store (R"({"zoom": 1.5})");
    const auto before = file().loadFileAsString();

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 16, 16 };
        setrlimit (RLIMIT_FSIZE, &limit);
        const bool written = UserSettings::set ("note", juce::String::repeatedString ("x", 100));
        _exit (written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the write said it succeeded";
    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
} // namespace
