// The Standalone app's window on a virtual display, with the real web view and a sound card
// of the test's own, played block by block from the test thread: the transport strip's play,
// stop, tempo and metre reach the processor's clock, and the settings survive a restart.
#include "WindowTestApp.h"

#include "engine/dsp/VolumeShaper.h"
#include "standalone/StandaloneWindow.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using velmora::StandaloneTransport;
using velmora::StandaloneWindow;
using velmora::test::onMessageThread;
using namespace std::chrono_literals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A sound card whose audio thread is whoever calls play().
class TestSoundCard final : public juce::AudioIODevice
{
public:
    TestSoundCard() : juce::AudioIODevice ("velmora test card", "velmora test") {}
    ~TestSoundCard() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock held (lock);
        callback = newCallback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock held (lock);
            old = std::exchange (callback, nullptr);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Plays blocks of silence through whatever the device manager runs; false without it.
    bool play (int blocks)
    {
        const juce::ScopedLock held (lock);
        if (callback == nullptr)
            return false;
        juce::AudioBuffer<float> in (inputs.countNumberOfSetBits(), blockSize), out (outputs.countNumberOfSetBits(), blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            in.clear();
            callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                        out.getArrayOfWritePointers(), out.getNumChannels(),
                                                        blockSize, {});
        }
        return true;
    }

private:
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger inputs, outputs;
    bool opened = false;
};

class TestSoundCardType final : public juce::AudioIODeviceType
{
public:
    TestSoundCardType() : juce::AudioIODeviceType ("velmora test") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "velmora test card" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new TestSoundCard(); }
};

// The app's window as the app makes it, with the given settings file, playing through the
// test's sound card; opened and closed on the message thread.
class StandaloneApp
{
public:
    explicit StandaloneApp (const juce::File& settingsFile)
    {
        onMessageThread ([&]
        {
            juce::PropertiesFile::Options options;
            options.millisecondsBeforeSaving = -1; // written when the app closes, as it does on quit
            auto holder = std::make_unique<juce::StandalonePluginHolder> (new juce::PropertiesFile (settingsFile, options), true);
            holder->deviceManager.addAudioDeviceType (std::make_unique<TestSoundCardType>());
            holder->deviceManager.setCurrentAudioDeviceType ("velmora test", true);
            window = std::make_unique<StandaloneWindow> ("velmora", std::move (holder));
            window->setTopLeftPosition (0, 0);
            window->setVisible (true);
        });
    }

    ~StandaloneApp()
    {
        onMessageThread ([this] { window = nullptr; });
    }

    bool play (int blocks)
    {
        auto* card = dynamic_cast<TestSoundCard*> (
            onMessageThread ([this] { return window->getHolder().deviceManager.getCurrentAudioDevice(); }));
        return card != nullptr && card->play (blocks);
    }

    VelmoraAudioProcessor& processor()
    {
        return dynamic_cast<VelmoraAudioProcessor&> (*window->getHolder().processor);
    }

    const velmora::RhythmClock& clock() { return processor().getShaper().getClock(); }

    // Where the clock's pair of cycles stands for a song position.
    double pairPhaseAt (double ppq)
    {
        const double pairQuarters = 2.0 * clock().quartersPerCycle;
        return std::fmod (ppq, pairQuarters) / pairQuarters;
    }

    std::unique_ptr<StandaloneWindow> window;
};

juce::File freshSettingsFile()
{
    // Unique, as other test programs may run beside this one.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("velmora-standalone-window-" + juce::Uuid().toString());
    dir.createDirectory();
    return dir.getChildFile ("velmora.settings");
}

TEST (StandaloneWindow, PlayStopTempoAndMetreReachTheProcessor)
{
    StandaloneApp app (freshSettingsFile());
    ASSERT_TRUE (app.play (20)) << "the test sound card did not start";

    // A first run plays at 120 bpm in 4/4 from bar 1; the processor is where the strip is.
    EXPECT_TRUE (onMessageThread ([&] { return app.window->getTransport().isPlaying(); }));
    const double ppqAfter20 = 20.0 * blockSize * 2.0 / sampleRate;
    EXPECT_NEAR (app.window->getTransport().getPpqPosition(), ppqAfter20, 1.0e-9);
    EXPECT_TRUE (app.clock().hostPlaying);
    EXPECT_FALSE (app.clock().freeRunning);
    EXPECT_NEAR (app.clock().phaseIncrement, 120.0 / 60.0 / sampleRate / app.clock().quartersPerCycle, 1.0e-15);
    EXPECT_NEAR (app.clock().pairPhase, app.pairPhaseAt (ppqAfter20), 1.0e-9);

    // Stop with a real click on the play button: the clock holds still where the strip shows.
    ASSERT_TRUE (velmora::test::waitForVisibleWindow ("velmora"));
    const auto playButton = onMessageThread ([&] { return app.window->getStrip().getPlayButton().getScreenBounds().getCentre(); });
    ASSERT_TRUE (velmora::test::click (playButton));
    ASSERT_TRUE (velmora::test::waitUntil ([&] { return ! app.window->getTransport().isPlaying(); }, 10s));
    app.play (2);
    const double stoppedAt = app.window->getTransport().getPpqPosition();
    const double heldPhase = app.clock().pairPhase;
    EXPECT_FALSE (app.clock().hostPlaying);
    EXPECT_NEAR (heldPhase, app.pairPhaseAt (stoppedAt), 1.0e-9);
    app.play (40);
    EXPECT_EQ (app.clock().pairPhase, heldPhase);
    EXPECT_EQ (app.window->getTransport().getPpqPosition(), stoppedAt);
    EXPECT_TRUE (velmora::test::waitUntil ([&]
    {
        return app.window->getStrip().getPositionText() == StandaloneTransport::barBeatText (stoppedAt, 4, 4)
               && ! app.window->getStrip().getPlayButton().getToggleState();
    }, 5s));

    // A tempo typed into the tempo field, and a new metre: the processor's clock takes both
    // from the next block.
    onMessageThread ([&]
    {
        auto& field = app.window->getStrip().getTempoField();
        field.showEditor();
        if (auto* editor = field.getCurrentTextEditor())
            editor->setText ("150", false);
        field.hideEditor (false);
        app.window->getStrip().getNumeratorBox().setSelectedId (3, juce::sendNotificationSync);
    });
    EXPECT_EQ (app.window->getTransport().getBpm(), 150.0);
    app.play (2);
    EXPECT_NEAR (app.clock().phaseIncrement, 150.0 / 60.0 / sampleRate / app.clock().quartersPerCycle, 1.0e-15);
    EXPECT_EQ (app.processor().getBarQuarters(), 3.0f);

    // Typed text that is no tempo changes nothing.
    onMessageThread ([&]
    {
        auto& field = app.window->getStrip().getTempoField();
        field.showEditor();
        if (auto* editor = field.getCurrentTextEditor())
            editor->setText ("", false);
        field.hideEditor (false);
    });
    EXPECT_EQ (app.window->getTransport().getBpm(), 150.0);

    // Space on a focused control of the strip plays again, through the window's key handling.
    onMessageThread ([&]
    {
        app.window->getStrip().getTapButton().grabKeyboardFocus();
        if (auto* peer = app.window->getPeer())
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
    });
    EXPECT_TRUE (app.window->getTransport().isPlaying());
    app.play (2);
    EXPECT_TRUE (app.clock().hostPlaying);
    const double resumedFrom = stoppedAt;
    EXPECT_NEAR (app.window->getTransport().getPpqPosition(), resumedFrom + blockSize * 150.0 / 60.0 / sampleRate, 1.0e-9);

    // Back to bar 1: the block after the one the click came in starts there.
    onMessageThread ([&] { app.window->getStrip().getReturnButton().triggerClick(); });
    ASSERT_TRUE (velmora::test::waitUntil ([&] { return app.window->getStrip().getPositionText() == "1:1"; }, 5s));
    app.play (1);
    EXPECT_EQ (app.window->getTransport().getPpqPosition(), 0.0);
    app.play (1);
    EXPECT_NEAR (app.clock().pairPhase, 0.0 + blockSize * app.clock().pairIncrement, 1.0e-9);

    // Pictures for a person: the window at the editor's smallest size and at a large one.
    const auto folder = velmora::test::artefactFolder();
    juce::Thread::sleep (3000); // the page paints
    const auto bounds = onMessageThread ([&] { return app.window->getScreenBounds(); });
    velmora::test::screenshot (folder.getChildFile ("standalone-strip.png"), bounds);
    onMessageThread ([&]
    {
        if (auto* editor = app.window->getEditor())
            editor->setSize (520, 252);
    });
    juce::Thread::sleep (2000);
    const auto small = onMessageThread ([&] { return app.window->getScreenBounds(); });
    EXPECT_EQ (small.getHeight(), 252 + velmora::TransportStrip::height);
    velmora::test::screenshot (folder.getChildFile ("standalone-strip-520x252.png"), small);
    onMessageThread ([&]
    {
        if (auto* editor = app.window->getEditor())
            editor->setSize (1400, 680);
    });
    juce::Thread::sleep (2000);
    EXPECT_EQ (onMessageThread ([&] { return app.window->getStrip().getScreenBounds(); }),
               onMessageThread ([&] { return app.window->getScreenBounds().withHeight (velmora::TransportStrip::height); }));
    velmora::test::screenshot (folder.getChildFile ("standalone-strip-1400x680.png"),
                               onMessageThread ([&] { return app.window->getScreenBounds(); }));

    // Following MIDI clock: a song position and continue, as an enabled MIDI input delivers
    // them, move the transport and the processor there.
    onMessageThread ([&] { app.window->setFollowingMidiClock (true); });
    auto& midiIn = app.window->getMidiClockInput();
    midiIn.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiStop());
    midiIn.handleIncomingMidiMessage (nullptr, juce::MidiMessage::songPositionPointer (32)); // quarter note 8
    midiIn.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiContinue());
    EXPECT_EQ (app.window->getTransport().getPpqPosition(), 8.0);
    app.play (2);
    EXPECT_TRUE (app.clock().hostPlaying);
    EXPECT_NEAR (app.clock().pairPhase,
                 std::fmod (app.pairPhaseAt (8.0) + blockSize * app.clock().pairIncrement, 1.0), 1.0e-9);
    onMessageThread ([&] { app.window->setFollowingMidiClock (false); });
    midiIn.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiStop());
    EXPECT_TRUE (app.window->getTransport().isPlaying());

    // Options > Reset to default state makes a new processor: it gets the transport too.
    const double beforeReset = app.window->getTransport().getPpqPosition();
    onMessageThread ([&] { app.window->resetToDefaultState(); });
    ASSERT_TRUE (app.play (2));
    EXPECT_FALSE (app.clock().freeRunning);
    EXPECT_TRUE (app.clock().hostPlaying);
    EXPECT_NEAR (app.window->getTransport().getPpqPosition(), beforeReset + 2 * blockSize * 150.0 / 60.0 / sampleRate, 1.0e-9);
    EXPECT_NEAR (app.clock().phaseIncrement, 150.0 / 60.0 / sampleRate / app.clock().quartersPerCycle, 1.0e-15);
}

TEST (StandaloneWindow, TheTransportSettingsSurviveARestart)
{
    const auto settingsFile = freshSettingsFile();
    {
        StandaloneApp app (settingsFile);
        onMessageThread ([&]
        {
            auto& strip = app.window->getStrip();
            strip.setBpm (97.5);
            strip.getNumeratorBox().setSelectedId (7, juce::sendNotificationSync);
            strip.getDenominatorBox().setSelectedId (8, juce::sendNotificationSync);
            strip.togglePlay();
            app.window->setFollowingMidiClock (true);
        });
    }
    ASSERT_TRUE (settingsFile.existsAsFile());

    {
        StandaloneApp again (settingsFile);
        EXPECT_TRUE (onMessageThread ([&]
        {
            auto& strip = again.window->getStrip();
            return strip.getTempoField().getText() == "97.50" && strip.getNumeratorBox().getSelectedId() == 7
                   && strip.getDenominatorBox().getSelectedId() == 8 && ! strip.getPlayButton().getToggleState();
        }));
        ASSERT_TRUE (again.play (3));
        EXPECT_FALSE (again.clock().hostPlaying);
        EXPECT_NEAR (again.clock().phaseIncrement, 97.5 / 60.0 / sampleRate / again.clock().quartersPerCycle, 1.0e-15);
        EXPECT_EQ (again.processor().getBarQuarters(), 3.5f);
        EXPECT_EQ (again.window->getTransport().getPpqPosition(), 0.0);
        EXPECT_TRUE (again.window->getClockFollower().isEnabled());
    }

    // A settings file with nonsense in it starts at the defaults, and the app runs.
    {
        juce::PropertiesFile damaged (settingsFile, {});
        damaged.setValue ("transportBpm", "fast");
        damaged.setValue ("transportNumerator", "");
        damaged.setValue ("transportDenominator", "3");
        damaged.setValue ("transportPlaying", "maybe");
    }
    StandaloneApp damaged (settingsFile);
    EXPECT_EQ (damaged.window->getTransport().getBpm(), 120.0);
    EXPECT_EQ (damaged.window->getTransport().getNumerator(), 4);
    EXPECT_EQ (damaged.window->getTransport().getDenominator(), 4);
    EXPECT_TRUE (damaged.window->getTransport().isPlaying());
    EXPECT_TRUE (damaged.window->getClockFollower().isEnabled()); // untouched by the damage
    ASSERT_TRUE (damaged.play (3));
    EXPECT_TRUE (damaged.clock().hostPlaying);
}
// MIDI clock from a MIDI input the app has enabled: a song position and continue play from
// there, stop stops. The port is the framework's virtual MIDI output, which needs the ALSA
// sequencer (containers have none: the test is skipped there).
TEST (StandaloneWindow, FollowsMidiClockFromAnEnabledInput)
{
    auto port = juce::MidiOutput::createNewDevice ("velmora clock test");
    if (port == nullptr)
        GTEST_SKIP() << "no virtual MIDI port can be made here (no ALSA sequencer)";

    StandaloneApp app (freshSettingsFile());
    const bool enabled = onMessageThread ([&]
    {
        bool found = false;
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            if (input.name.contains ("velmora clock test"))
            {
                app.window->getHolder().deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
                found = true;
            }
        app.window->setFollowingMidiClock (true);
        return found;
    });
    ASSERT_TRUE (enabled) << "the virtual port is not among the MIDI inputs";

    port->sendMessageNow (juce::MidiMessage::midiStop());
    port->sendMessageNow (juce::MidiMessage::songPositionPointer (32)); // 32 sixteenths: quarter note 8
    port->sendMessageNow (juce::MidiMessage::midiContinue());
    ASSERT_TRUE (velmora::test::waitUntil ([&]
    {
        return app.window->getTransport().isPlaying() && app.window->getTransport().getPpqPosition() == 8.0;
    }, 10s));
    ASSERT_TRUE (app.play (2));
    EXPECT_TRUE (app.clock().hostPlaying);
    EXPECT_NEAR (app.window->getTransport().getPpqPosition(), 8.0 + blockSize * 2.0 / sampleRate, 1.0e-9);

    port->sendMessageNow (juce::MidiMessage::midiStop());
    ASSERT_TRUE (velmora::test::waitUntil ([&] { return ! app.window->getTransport().isPlaying(); }, 10s));
    app.play (2);
    EXPECT_FALSE (app.clock().hostPlaying);
}
} // namespace

// The user drags the window's frame, through the window manager as on a desktop: the editor
// follows under the strip, and the window manager keeps the window within the editor's limits
// (520 x 252 to 1600 x 780) and the strip.
TEST (StandaloneWindow, TheWindowManagerResizesItWithinTheEditorsLimits)
{
    velmora::test::WindowManager desktop;
    if (! desktop.isRunning())
        GTEST_SKIP() << "openbox is missing: no window manager to resize the window";
    StandaloneApp app (freshSettingsFile());
    const auto windowId = onMessageThread ([&] { return juce::String ((juce::pointer_sized_uint) app.window->getWindowHandle()); });
    const auto resize = [&] (int width, int height)
    {
        juce::ChildProcess xdotool;
        return xdotool.start (juce::StringArray { "xdotool", "windowsize", windowId, juce::String (width), juce::String (height) })
               && xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
    };
    const auto strip = velmora::TransportStrip::height;
    // The window manager has framed the window, and heard its limits with the frame's size.
    ASSERT_TRUE (velmora::test::waitUntil ([&] { return static_cast<bool> (app.window->getPeer()->getFrameSizeIfPresent()); }, 10s));
    ASSERT_TRUE (resize (1000, 500));
    velmora::test::waitUntil ([&] { return app.window->getEditor()->getWidth() == 1000; }, 5s);
    struct Case
    {
        juce::Point<int> asked, editor;
    };
    const Case cases[] {
        { { 1200, 600 }, { 1200, 600 - strip } },
        { { 3000, 2000 }, { 1600, 780 } },
        { { 100, 100 }, { 520, 252 } },
        { { 961, 465 }, { 961, 465 - strip } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked.toString());
        ASSERT_TRUE (resize (c.asked.x, c.asked.y));
        // On the message thread, as waitUntil asks.
        const auto editorSize = [&] { return juce::Point<int> (app.window->getEditor()->getWidth(), app.window->getEditor()->getHeight()); };
        velmora::test::waitUntil ([&] { return editorSize() == c.editor; }, 5s);
        EXPECT_EQ (onMessageThread (editorSize), c.editor);
        EXPECT_EQ (onMessageThread ([&] { return app.window->getContentComponent()->getHeight(); }), c.editor.y + strip);
    }
}

// Without an audio device nothing plays and the position stands still; the strip says why.
TEST (StandaloneWindow, TheStripSaysWhenThereIsNoAudioDevice)
{
    StandaloneApp app (freshSettingsFile());
    const auto says = [&] { return onMessageThread ([&] { return app.window->getStrip().showsAudioDeviceMissing(); }); };
    EXPECT_FALSE (says());
    onMessageThread ([&] { app.window->getHolder().deviceManager.closeAudioDevice(); });
    EXPECT_TRUE (velmora::test::waitUntil ([&] { return app.window->getStrip().showsAudioDeviceMissing(); }, 5s));
    onMessageThread ([&] { app.window->getHolder().deviceManager.restartLastAudioDevice(); });
    EXPECT_TRUE (velmora::test::waitUntil ([&] { return ! app.window->getStrip().showsAudioDeviceMissing(); }, 5s));
}
