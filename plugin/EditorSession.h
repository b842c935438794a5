#pragma once

#include "engine/store/CurveEditHistory.h"
#include "engine/store/EditorSize.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{
// What the window keeps across its openings, for as long as the instance lives: the curve's
// edit history and the page's own settings (message thread only; neither is saved), and the
// window's size, which the project keeps (message thread; hosts save from theirs, so it is
// read and written under the state lock).
class EditorSession
{
public:
    EditorSession (juce::AudioProcessorValueTreeState& parametersToUse, juce::CriticalSection& stateLockToUse)
        : parameters (parametersToUse), stateLock (stateLockToUse)
    {
    }

    CurveEditHistory& getCurveEditHistory() noexcept { return curveEdits; }

    // Whatever the page last stored for itself: an object, empty until the page stores one.
    const juce::var& getPrefs() const noexcept { return prefs; }
    void setPrefs (const juce::var& newPrefs) { prefs = newPrefs; }

    EditorSize getSize() const
    {
        const juce::ScopedLock held (stateLock);
        return EditorSize::readFrom (parameters.state);
    }

    void setSize (int width, int height)
    {
        const juce::ScopedLock held (stateLock);
        EditorSize::clamped (width, height).writeTo (parameters.state);
    }

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::CriticalSection& stateLock;
    CurveEditHistory curveEdits;
    juce::var prefs { new juce::DynamicObject() };
};
} // namespace velmora
