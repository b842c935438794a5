#include "editor/PageResources.h"

#include <PageData.h>

#include <cstring>

namespace velmora::PageResources
{
juce::String fileNameFor (const juce::String& path)
{
    const auto name = path.upToFirstOccurrenceOf ("?", false, false).fromLastOccurrenceOf ("/", false, false);
    return name.isEmpty() ? juce::String ("index.html") : name;
}

juce::String resourceNameFor (const juce::String& fileName)
{
    return fileName.replaceCharacter ('.', '_').replaceCharacter ('-', '_');
}

juce::String mimeTypeFor (const juce::String& fileName)
{
    if (fileName.endsWithIgnoreCase (".html"))
        return "text/html";
    if (fileName.endsWithIgnoreCase (".js"))
        return "text/javascript";
    if (fileName.endsWithIgnoreCase (".css"))
        return "text/css";
    return "application/octet-stream";
}

std::optional<juce::WebBrowserComponent::Resource> find (const juce::String& path)
{
    const auto fileName = fileNameFor (path);
    const auto resourceName = resourceNameFor (fileName);

    // The generated lookup by name matches on a hash alone, so an unrelated name could land on
    // a page file; the name is first matched exactly against the list of compiled-in names.
    for (int i = 0; i < PageData::namedResourceListSize; ++i)
    {
        if (std::strcmp (PageData::namedResourceList[i], resourceName.toRawUTF8()) != 0)
            continue;

        int size = 0;
        const auto* data = reinterpret_cast<const std::byte*> (PageData::getNamedResource (PageData::namedResourceList[i], size));
        if (data == nullptr)
            return std::nullopt;
        return juce::WebBrowserComponent::Resource { std::vector<std::byte> (data, data + size), mimeTypeFor (fileName) };
    }
    return std::nullopt;
}
} // namespace velmora::PageResources
