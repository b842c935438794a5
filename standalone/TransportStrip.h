#pragma once

#include "standalone/StandaloneTransport.h"
#include "standalone/TapTempo.h"
#include "standalone/TransportStripLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmora
{
// The Standalone window's transport: play/stop, back to bar 1, the tempo (typed, dragged,
// stepped with the keys or tapped), the metre and the bar:beat readout, over the page.
// Space toggles play wherever the keyboard is in the strip, unless the tempo is being typed.
class TransportStrip final : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    static constexpr int height = 30;

    explicit TransportStrip (StandaloneTransport&);
    ~TransportStrip() override;

    // Called after the user changed anything the app keeps between runs.
    std::function<void()> onSettingsChanged;
    // The options button and the muted-input and missing-device notices (both open the
    // audio settings).
    std::function<void()> onOptions, onInputNotice;
    void setInputMuted (bool muted);
    // Without an audio device nothing plays and the position stands still: the strip says so.
    void setAudioDeviceMissing (bool missing);
    bool showsAudioDeviceMissing() const { return deviceNotice.isVisible(); }
    // While MIDI clock sets the tempo, the tempo field says so.
    void setFollowingMidiClock (bool following);

    void togglePlay();
    void setBpm (double bpm);

    juce::Button& getPlayButton() noexcept;
    juce::Button& getReturnButton() noexcept;
    juce::Button& getTapButton() noexcept { return tapButton; }
    juce::Label& getTempoField() noexcept;
    juce::ComboBox& getNumeratorBox() noexcept { return numeratorBox; }
    juce::ComboBox& getDenominatorBox() noexcept { return denominatorBox; }
    juce::String getPositionText() const { return positionText; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    // The readout's tooltip; the controls have their own.
    juce::String getTooltip() override;

private:
    class IconButton;
    class TempoField;
    class SpaceKey;

    void timerCallback() override;
    void refresh();
    void metreChosen();
    void changed();

    StandaloneTransport& transport;
    TransportStripLook look;
    TapTempo tapTempo;

    std::unique_ptr<IconButton> playButton, returnButton;
    std::unique_ptr<TempoField> tempoField;
    juce::TextButton tapButton { "TAP" };
    juce::ComboBox numeratorBox, denominatorBox;
    juce::TextButton inputNotice { "Input off" }, deviceNotice { "No audio device" }, optionsButton { "Options" };
    std::unique_ptr<SpaceKey> spaceKey;

    juce::Rectangle<int> slashArea, positionArea;
    juce::String positionText { "1:1" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};
} // namespace velmora
