#pragma once

// Points HOME at a fresh folder for the life of the object, so the user's shape library of
// a test is its own and the machine's is never touched.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace velmora::test
{
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;
        // Made in one step, so test programs starting side by side never share one.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmora-home.XXXXXX")
                           .getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) != nullptr)
            home = juce::File (pattern);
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
