#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

namespace velmora::PageResources
{
// The file a request of the web view asks for: the query is dropped and only the last path
// segment counts, so "/js/juce/index.js" and "/index.js" name the same file; an empty name
// is the page itself, "index.html".
juce::String fileNameFor (const juce::String& path);

// "text/html", "text/javascript", "text/css" or "application/octet-stream", from the end of
// the file name, whatever its case.
juce::String mimeTypeFor (const juce::String& fileName);

// What the web view is served for a request path: a copy of the compiled-in file and its
// MIME type, or nothing when no file of that exact name is compiled in. Reads constant data
// only, so any thread may call it.
std::optional<juce::WebBrowserComponent::Resource> find (const juce::String& path);
} // namespace velmora::PageResources
