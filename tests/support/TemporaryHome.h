#pragma once

// Points HOME at a fresh folder for the life of the object, so the user's shape library of
// a test is its own and the machine's is never touched.
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace velmora::test
{
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmora-home", "", false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const juce::File& folder() const noexcept { return home; }

private:
    juce::String savedHome;
    juce::File home;
};
} // namespace velmora::test
