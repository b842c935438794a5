#include "editor/ShapeFileDialogs.h"

#include "engine/store/ShapeFile.h"
#include "engine/store/UserShapeStore.h"

namespace velmora
{
namespace
{
    juce::var failure (const juce::String& error)
    {
        auto* result = new juce::DynamicObject();
        result->setProperty ("ok", false);
        result->setProperty ("error", error);
        return result;
    }

    // Carries no "error", so the page can tell a closed dialog from a failed one.
    juce::var cancelled()
    {
        auto* result = new juce::DynamicObject();
        result->setProperty ("ok", false);
        result->setProperty ("cancelled", true);
        return result;
    }

    // The last folder may have been removed or unmounted since, so it is checked on each use, then
    // the documents folder, then home.
    juce::File startingFolder (const juce::File& lastFile)
    {
        if (lastFile.getParentDirectory().isDirectory())
            return lastFile.getParentDirectory();
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }
} // namespace

void ShapeFileDialogs::save (const juce::var& content, const juce::String& defaultName, Completion complete)
{
    launch ("Export shapes", startingFolder (lastFile).getChildFile (defaultName),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting,
            std::move (complete), [content] (const juce::File& file)
            {
                // The content is captured by copy: the caller's reference may be gone by the time
                // a file is chosen.
                if (! ShapeFile::write (file, content))
                    return failure ("velmora could not write this file");
                auto* result = new juce::DynamicObject();
                result->setProperty ("ok", true);
                result->setProperty ("file", file.getFullPathName());
                // Wrapped explicitly because the lambda's return type is deduced, and both returns
                // must be a juce::var.
                return juce::var (result);
            });
}

void ShapeFileDialogs::open (Completion complete)
{
    // Points at the last file itself while it exists, otherwise just at a folder.
    const auto start = lastFile.existsAsFile() ? lastFile : startingFolder (lastFile);
    launch ("Import shapes", start, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            std::move (complete), [] (const juce::File& file)
            {
                const auto imported = UserShapeStore::importFile (file);
                if (imported.error.isNotEmpty())
                    return failure (imported.error);
                auto* result = new juce::DynamicObject();
                result->setProperty ("ok", true);
                result->setProperty ("shapes", imported.library);
                result->setProperty ("added", imported.added);
                return juce::var (result);
            });
}

void ShapeFileDialogs::launch (const juce::String& title, const juce::File& start, int flags, Completion complete, Finished finished)
{
    // The framework runs one dialog per chooser, and two dialogs at once would only confuse.
    if (showing)
    {
        complete (failure ("Another file dialog is open"));
        return;
    }

    // No parent: inside the editor the web view, a window of its own, would cover the dialog.
    chooser = std::make_unique<juce::FileChooser> (title, start, "*.json");
    // Set before launching, since the callback is what clears it.
    showing = true;
    // The chooser calls back once, on the message thread, and never once it is destroyed.
    chooser->launchAsync (flags, [this, complete = std::move (complete), finished = std::move (finished)] (const juce::FileChooser& fc)
    {
        // Cleared on every outcome, so a cancelled or failed dialog does not block the next.
        showing = false;
        const auto file = fc.getResult();
        // An empty file means nothing was chosen; lastFile keeps its earlier value.
        if (file == juce::File())
        {
            complete (cancelled());
            return;
        }
        // Remembered before the file work, so even a file that could not be read or written sets
        // where the next dialog starts.
        lastFile = file;
        complete (finished (file));
    });
}
} // namespace velmora
