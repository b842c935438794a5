// What the web view is served for each request path: every file of web/ and the framework's
// two, byte for byte the files they were built from, with their MIME types; nothing for
// anything else.
#include "editor/PageResources.h"
#include "editor/VelmoraAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// The page's files as the build compiles them in: every file of web/ but hidden ones.
std::vector<juce::File> pageFiles()
{
    auto found = webFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
    found.sort();
    return { found.begin(), found.end() };
}

// Every file that is served: the page's and the framework's front-end library.
std::vector<juce::File> servedFiles()
{
    auto files = pageFiles();
    files.push_back (frameworkScripts.getChildFile ("index.js"));
    files.push_back (frameworkScripts.getChildFile ("check_native_interop.js"));
    return files;
}

// The type each kind of page file must be served with; a new kind needs its entry here.
const char* expectedMimeType (const juce::File& file)
{
    const auto ending = file.getFileExtension();
    if (ending == ".html")
        return "text/html";
    if (ending == ".js")
        return "text/javascript";
    if (ending == ".css")
        return "text/css";
    return nullptr;
}

void expectServedAs (const juce::String& path, const juce::File& source, const char* mimeType)
{
    SCOPED_TRACE (path);
    const auto served = VelmoraAudioProcessorEditor::getResource (path);
    ASSERT_TRUE (served.has_value());
    EXPECT_EQ (served->mimeType, mimeType);
    const auto expected = bytesOf (source);
    ASSERT_EQ (served->data.size(), expected.getSize());
    EXPECT_EQ (std::memcmp (served->data.data(), expected.getData(), expected.getSize()), 0);
}

TEST (PageResources, TheWebFolderHoldsThePageAndItsScript)
{
    std::vector<juce::String> names;
    for (const auto& file : pageFiles())
        names.push_back (file.getFileName());
    EXPECT_NE (std::find (names.begin(), names.end(), "index.html"), names.end());
    EXPECT_NE (std::find (names.begin(), names.end(), "velmora.js"), names.end());
}

// The page asks for its modules beside itself and for the framework's library under
// /js/juce/; only the last path segment counts, and a query is dropped.
TEST (PageResources, ServesEveryFileByItsLastPathSegment)
{
    const char* const pathForms[] { "/%s", "%s", "/%s?v=2", "/js/juce/%s", "/a/b/%s?x=/index.html" };
    for (const auto& file : servedFiles())
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto* mimeType = expectedMimeType (file);
        ASSERT_NE (mimeType, nullptr) << "no MIME type for a page file of this kind";
        for (const auto* form : pathForms)
            expectServedAs (juce::String (form).replace ("%s", file.getFileName()), file, mimeType);
    }
}

TEST (PageResources, AnEmptyNameIsThePageAndOtherNamesAreNothing)
{
    const auto page = webFolder.getChildFile ("index.html");
    for (const auto* path : { "/", "", "/?x=1", "/js/", "/index.html/" })
        expectServedAs (path, page, "text/html");

    for (const auto* path : {
             "/js/juce/check-native-interop.js", // not the file's name, whatever it compiles to
             "/INDEX.HTML",                      // names match exactly
             "/favicon.ico",
             "/style.css",
             "/index_html",                      // nor the page's compiled-in name
             "/curve_math_js",                   // nor a module's
             "/velmora.js/../../etc/passwd",
         })
        EXPECT_FALSE (VelmoraAudioProcessorEditor::getResource (path).has_value()) << path;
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

// The Linux web view is served the page without a character set and reads it as Latin-1, so
// any byte above 127 turns into other characters on screen. The page spells such characters
// as entities or escapes instead.
TEST (PageResources, PageFilesArePlainAscii)
{
    for (const auto& file : pageFiles())
    {
        const auto path = "/" + file.getFileName();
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
