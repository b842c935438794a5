// libFuzzer target: arbitrary text as the path the web view asks the editor's resource
// provider for. Besides crashes and sanitizer reports:
//   - the file name of a path is its last segment before any query: no "/" or "?" in it;
//   - a MIME type is always one of the table's, and follows the name's ending;
//   - a path is served exactly when its file name is the name of a compiled-in file, and
//     then with that file's bytes and its type: no other name (a resource's mangled name,
//     another case, "..", an escape) ever reaches a page file.
#include "editor/PageResources.h"
#include "tests/fuzz/FuzzSupport.h"

#include <PageData.h>

#include <cstdint>
#include <cstring>

namespace
{
using velmora::fuzz::fail;

juce::String expectedMimeType (const juce::String& name)
{
    const auto ending = name.fromLastOccurrenceOf (".", true, false).toLowerCase();
    if (ending == ".html")
        return "text/html";
    if (ending == ".js")
        return "text/javascript";
    if (ending == ".css")
        return "text/css";
    return "application/octet-stream";
}

// The compiled-in file named exactly name, or -1.
int compiledInFile (const juce::String& name)
{
    for (int i = 0; i < PageData::namedResourceListSize; ++i)
        if (name == juce::String::fromUTF8 (PageData::originalFilenames[i]))
            return i;
    return -1;
}

void checkPath (const juce::String& path)
{
    const auto name = velmora::PageResources::fileNameFor (path);
    if (name.isEmpty() || name.containsAnyOf ("/?"))
        fail ("'" + path + "' names the file '" + name + "'");

    const auto type = velmora::PageResources::mimeTypeFor (name);
    if (type != expectedMimeType (name))
        fail ("'" + name + "' has the MIME type '" + type + "', not '" + expectedMimeType (name) + "'");

    const auto served = velmora::PageResources::find (path);
    const int file = compiledInFile (name);
    if (! served.has_value())
    {
        if (file >= 0)
            fail ("'" + path + "' names the page file '" + name + "' but nothing was served");
        return;
    }
    if (file < 0)
        fail ("'" + path + "' (file name '" + name + "') was served, but no page file has that name");

    int size = 0;
    const auto* bytes = PageData::getNamedResource (PageData::namedResourceList[file], size);
    if (bytes == nullptr || served->data.size() != static_cast<size_t> (size)
        || std::memcmp (served->data.data(), bytes, served->data.size()) != 0)
        fail ("'" + path + "' was not served the bytes of " + name);
    if (served->mimeType != expectedMimeType (name))
        fail ("'" + path + "' was served as '" + served->mimeType + "'");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The web view hands over a request path as text: never malformed UTF-8.
    if (! velmora::fuzz::isWellFormedUtf8 (data, size))
        return -1;

    const auto path = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    checkPath (path);
    // As the page's own folder and with a query after it, as the page's requests come.
    checkPath ("/js/juce/" + path);
    checkPath (path + "?v=1");
    return 0;
}
