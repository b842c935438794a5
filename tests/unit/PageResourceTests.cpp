// What the web view is served for each request path: the compiled-in page files, byte for
// byte the files they were built from, with their MIME types; nothing for anything else.
#include "editor/PageResources.h"
#include "editor/VelmoraAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
const juce::File webFolder { VELMORA_WEB_DIR };
const juce::File frameworkScripts { VELMORA_FRAMEWORK_JS_DIR };

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

TEST (PageResources, ServesTheFourFilesByTheirLastPathSegment)
{
    struct Case
    {
        const char* path;
        juce::File source; // a default File: no content
        const char* mimeType;
    };
    const auto page = webFolder.getChildFile ("index.html");
    const auto script = webFolder.getChildFile ("velmora.js");
    const auto library = frameworkScripts.getChildFile ("index.js");
    const auto interop = frameworkScripts.getChildFile ("check_native_interop.js");
    const Case cases[] {
        { "/", page, "text/html" },
        { "", page, "text/html" },
        { "/?x=1", page, "text/html" },
        { "/index.html", page, "text/html" },
        { "/js/", page, "text/html" },
        { "/velmora.js?v=2", script, "text/javascript" },
        { "velmora.js", script, "text/javascript" },
        { "/js/juce/index.js", library, "text/javascript" },
        { "/index.js", library, "text/javascript" },
        { "/a/b/index.js", library, "text/javascript" },
        { "/js/juce/check_native_interop.js", interop, "text/javascript" },
        { "/js/juce/check-native-interop.js", {}, nullptr },              // not the file's name, whatever it compiles to
        { "/INDEX.HTML", {}, nullptr },                                   // names match exactly
        { "/favicon.ico", {}, nullptr },
        { "/style.css", {}, nullptr },
        { "/index_html", {}, nullptr },                                   // nor the page's compiled-in name
        { "/index.html/", page, "text/html" },
        { "/velmora.js/../../etc/passwd", {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto served = VelmoraAudioProcessorEditor::getResource (c.path);
        if (c.mimeType == nullptr)
        {
            EXPECT_FALSE (served.has_value());
            continue;
        }
        ASSERT_TRUE (served.has_value());
        EXPECT_EQ (served->mimeType, c.mimeType);
        const auto expected = bytesOf (c.source);
        ASSERT_EQ (served->data.size(), expected.getSize());
        EXPECT_EQ (std::memcmp (served->data.data(), expected.getData(), expected.getSize()), 0);
    }
}

TEST (PageResources, MimeTypeFollowsTheFileEndingInAnyCase)
{
    const std::pair<const char*, const char*> cases[] {
        { "index.html", "text/html" },     { "PAGE.HTML", "text/html" },  { "a.Js", "text/javascript" },
        { "style.css", "text/css" },       { "STYLE.CSS", "text/css" },   { "favicon.ico", "application/octet-stream" },
        { "index.htm", "application/octet-stream" }, { "js", "application/octet-stream" }, { "", "application/octet-stream" },
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ (velmora::PageResources::mimeTypeFor (name), type) << name;
}
} // namespace

namespace
{
// The Linux web view is served the page without a character set and reads it as Latin-1, so
// any byte above 127 turns into other characters on screen. The page spells such characters
// as entities or escapes instead.
TEST (PageResources, PageFilesArePlainAscii)
{
    for (const char* path : { "/", "/velmora.js" })
    {
        const auto served = VelmoraAudioProcessorEditor::getResource (path);
        ASSERT_TRUE (served.has_value()) << path;
        int line = 1;
        for (const auto byte : served->data)
        {
            line += byte == std::byte { '\n' } ? 1 : 0;
            ASSERT_LT (std::to_integer<int> (byte), 128) << path << " line " << line;
        }
    }
}
} // namespace
