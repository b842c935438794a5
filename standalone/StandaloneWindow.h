#pragma once

// The Standalone app's window: velmora's editor under the transport strip, playing through
// the framework's StandalonePluginHolder (devices, MIDI, saved state) with the strip's
// transport as the processor's play head.
#include "standalone/MidiClockFollower.h"
#include "standalone/StandaloneTransport.h"
#include "standalone/TransportStrip.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace velmora
{
class StandaloneWindow final : public juce::DocumentWindow, private juce::Value::Listener, private juce::ChangeListener
{
public:
    // The holder's settings (if any) keep the transport's and the window's settings too.
    StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> holder);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& getHolder() noexcept { return *holder; }
    StandaloneTransport& getTransport() noexcept { return transport; }
    MidiClockFollower& getClockFollower() noexcept { return clockFollower; }
    // What the device manager's enabled MIDI inputs call with each message.
    juce::MidiInputCallback& getMidiClockInput() noexcept { return midiClockInput; }
    // The Options menu's "Follow MIDI clock"; kept with the transport's settings.
    void setFollowingMidiClock (bool shouldFollow);
    TransportStrip& getStrip() noexcept;
    juce::AudioProcessorEditor* getEditor() noexcept;

    // The Options menu's "Reset to default state": a new processor, the transport kept.
    void resetToDefaultState();

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;

private:
    class Content;
    class Constrainer;

    // Advances the transport after each audio callback, once the processor has read it;
    // adds nothing to the output.
    struct TransportCallback final : juce::AudioIODeviceCallback
    {
        explicit TransportCallback (StandaloneTransport& t) : transport (t) {}
        void audioDeviceAboutToStart (juce::AudioIODevice*) override;
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override;
        void audioDeviceStopped() override {}
        StandaloneTransport& transport;
    };

    // MIDI clock from the enabled MIDI inputs, beside the processor's own MIDI.
    struct MidiClockInput final : juce::MidiInputCallback
    {
        explicit MidiClockInput (MidiClockFollower& f) : follower (f) {}
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            follower.handle (message, message.getTimeStamp());
        }
        MidiClockFollower& follower;
    };

    void attachTransport();
    void updateContent();
    void showOptions();
    void storeTransport();
    void valueChanged (juce::Value&) override;
    // The device manager's news: a device opened, closed or changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showDeviceState();

    TransportStripLook look;
    StandaloneTransport transport;
    TransportCallback transportCallback { transport };
    MidiClockFollower clockFollower { transport };
    MidiClockInput midiClockInput { clockFollower };
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<Constrainer> constrainer;
    juce::Value inputMuted;
    juce::TooltipWindow tooltips { nullptr, 600 };
};
} // namespace velmora
