#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace velmora
{
// The save and open dialogs of shape files: the framework's file chooser, shown without
// blocking, one at a time. The editor owns it, so closing the window closes an open dialog,
// and its completion is then never called: it would answer a page that is gone with the web
// view (the framework's completion would reach into the destroyed view).
class ShapeFileDialogs
{
public:
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    // Asks where to save content (a list of shapes, or one shape's record), offering
    // defaultName, and writes it there: {"ok": true, "file": path}, {"ok": false,
    // "cancelled": true} or {"ok": false, "error": a sentence}.
    void save (const juce::var& content, const juce::String& defaultName, Completion complete);

    // Asks for a shape file and adds its shapes to the user's library: {"ok": true, "shapes":
    // the library afterwards, "added": n}, cancelled, or an error (nothing changed).
    void open (Completion complete);

private:
    // What the page is answered once a file was chosen.
    using Finished = std::function<juce::var (const juce::File&)>;
    void launch (const juce::String& title, const juce::File& start, int flags, Completion complete, Finished finished);

    std::unique_ptr<juce::FileChooser> chooser;
    bool showing = false;

    // Where the last dialog went, so the next one starts there.
    juce::File lastFile;
};
} // namespace velmora
