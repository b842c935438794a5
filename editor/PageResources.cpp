#include "editor/PageResources.h"

#include <PageData.h>

namespace velmora::PageResources
{
juce::String fileNameFor (const juce::String& path)
{
    const auto name = path.upToFirstOccurrenceOf ("?", false, false).fromLastOccurrenceOf ("/", false, false);
    return name.isEmpty() ? juce::String ("index.html") : name;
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

    // Matched on the files' own names: the generated lookup goes by mangled names ("." and
    // "-" become "_") and by a hash of them alone, so other names would reach page files.
    for (int i = 0; i < PageData::namedResourceListSize; ++i)
    {
        if (fileName != juce::String::fromUTF8 (PageData::originalFilenames[i]))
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
