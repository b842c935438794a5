#include "standalone/StandaloneWindow.h"

namespace velmora
{
// The strip over the editor; follows the editor's size, and gives the editor what is left of
// its own.
class StandaloneWindow::Content final : public juce::Component, private juce::ComponentListener
{
public:
    explicit Content (StandaloneWindow& w)
        : window (w),
          strip (w.transport),
          editor (w.holder->processor->hasEditor() ? w.holder->processor->createEditorIfNeeded()
                                                   : new juce::GenericAudioProcessorEditor (*w.holder->processor))
    {
        setWantsKeyboardFocus (true);
        addAndMakeVisible (strip);
        if (editor != nullptr)
        {
            editor->addComponentListener (this);
            addAndMakeVisible (editor.get());
            followEditor();
        }
    }

    ~Content() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            window.holder->processor->editorBeingDeleted (editor.get());
            editor = nullptr;
        }
    }

    TransportStrip& getStrip() noexcept { return strip; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const
    {
        return editor != nullptr ? editor->getConstrainer() : nullptr;
    }

    void resized() override
    {
        auto r = getLocalBounds();
        strip.setBounds (r.removeFromTop (TransportStrip::height));
        if (editor == nullptr)
            return;
        if (followingEditor)
            editor->setTopLeftPosition (r.getTopLeft());
        else
            editor->setBoundsConstrained (r);
    }

    bool keyPressed (const juce::KeyPress& key) override { return strip.keyPressed (key); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { followEditor(); }

    void followEditor()
    {
        const juce::ScopedValueSetter<bool> scope (followingEditor, true);
        setSize (editor->getWidth(), editor->getHeight() + TransportStrip::height);
    }

    StandaloneWindow& window;
    TransportStrip strip;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool followingEditor = false;
};

// The window's sizes are the editor's, with the strip and the window's frame around it.
class StandaloneWindow::Constrainer final : public juce::BorderedComponentBoundsConstrainer
{
public:
    explicit Constrainer (StandaloneWindow& w) : window (w) {}

    juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override
    {
        auto* content = dynamic_cast<Content*> (window.getContentComponent());
        return content != nullptr ? content->getEditorConstrainer() : nullptr;
    }

    juce::BorderSize<int> getAdditionalBorder() const override
    {
        juce::BorderSize<int> frame;
        if (auto* peer = window.getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;
        return frame.addedTo (window.getContentComponentBorder())
            .addedTo (juce::BorderSize<int> { TransportStrip::height, 0, 0, 0 });
    }

    // The window manager enforces these limits as the user drags the window's frame: the
    // editor's, with the strip and the frame around it.
    void followEditorLimits()
    {
        if (auto* editorLimits = getWrappedConstrainer())
        {
            const auto border = getAdditionalBorder();
            setSizeLimits (editorLimits->getMinimumWidth() + border.getLeftAndRight(),
                           editorLimits->getMinimumHeight() + border.getTopAndBottom(),
                           editorLimits->getMaximumWidth() + border.getLeftAndRight(),
                           editorLimits->getMaximumHeight() + border.getTopAndBottom());
        }
    }

private:
    StandaloneWindow& window;
};

void StandaloneWindow::TransportCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    transport.prepare (device != nullptr ? device->getCurrentSampleRate() : 0.0);
}

void StandaloneWindow::TransportCallback::audioDeviceIOCallbackWithContext (
    const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
    const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds this callback's output to the processor's.
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
    transport.advance (numSamples);
}

StandaloneWindow::StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> h)
    : juce::DocumentWindow (title, juce::Colour (0xfffef6f4), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            false),
      holder (std::move (h)),
      constrainer (std::make_unique<Constrainer> (*this))
{
    setLookAndFeel (&look);
    tooltips.setLookAndFeel (&look);
    setUsingNativeTitleBar (true);
    setConstrainer (constrainer.get());

    if (auto* settings = holder->settings.get())
    {
        transport.restoreFrom (*settings);
        clockFollower.setEnabled (settings->getBoolValue ("transportFollowsMidiClock", false));
    }

    // The holder started playing before the play head was there: stopped, given the play
    // head and started again, the processor is prepared afresh and its first block already
    // has the transport's position.
    holder->stopPlaying();
    attachTransport();
    holder->deviceManager.addAudioCallback (&transportCallback);
    holder->deviceManager.addMidiInputDeviceCallback ({}, &midiClockInput);
    updateContent();
    holder->startPlaying();

    holder->deviceManager.addChangeListener (this);
    showDeviceState();

    if (holder->getProcessorHasPotentialFeedbackLoop())
    {
        inputMuted.referTo (holder->getMuteInputValue());
        inputMuted.addListener (this);
        valueChanged (inputMuted);
    }

    // Where the window was last, as the framework's own Standalone window does.
    auto bounds = getBounds().withPosition (0, 0);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (auto* primary = displays.getPrimaryDisplay())
        bounds.setCentre (primary->userArea.getCentre());
    if (auto* settings = holder->settings.get())
    {
        const int x = settings->getIntValue ("windowX", -100), y = settings->getIntValue ("windowY", -100);
        if (x != -100 && y != -100)
            if (auto* display = displays.getDisplayForRect (bounds.withPosition (x, y)))
            {
                const auto limits = display->userArea;
                bounds.setPosition (juce::jlimit (limits.getX(), juce::jmax (limits.getX(), limits.getRight() - bounds.getWidth()), x),
                                    juce::jlimit (limits.getY(), juce::jmax (limits.getY(), limits.getBottom() - bounds.getHeight()), y));
            }
    }
    setBoundsConstrained (bounds);
    if (auto* editor = getEditor())
        setResizable (editor->isResizable(), false);
    constrainer->followEditorLimits();
    // On the desktop once it is resizable: a window made again would take the web view's
    // window out from under it.
    addToDesktop();
}

int StandaloneWindow::getDesktopWindowStyleFlags() const
{
    // The framework marks a window in the system's frame resizable only where the system
    // resizes borderless windows (not on Linux), and the window manager is then told no limits.
    auto styleFlags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    if (isResizable())
        styleFlags |= juce::ComponentPeer::windowIsResizable;
    return styleFlags;
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    // The frame's size is known once the window manager has framed the window.
    if (constrainer != nullptr)
        constrainer->followEditorLimits();
}

StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = holder->settings.get())
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }
    inputMuted.removeListener (this);
    holder->deviceManager.removeChangeListener (this);
    holder->deviceManager.removeMidiInputDeviceCallback ({}, &midiClockInput);
    holder->deviceManager.removeAudioCallback (&transportCallback);
    holder->stopPlaying();
    clearContentComponent();
    if (holder->processor != nullptr)
        holder->processor->setPlayHead (nullptr);
    holder = nullptr;
    tooltips.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

TransportStrip& StandaloneWindow::getStrip() noexcept
{
    return static_cast<Content*> (getContentComponent())->getStrip();
}

juce::AudioProcessorEditor* StandaloneWindow::getEditor() noexcept
{
    auto* content = dynamic_cast<Content*> (getContentComponent());
    return content != nullptr ? content->getEditor() : nullptr;
}

void StandaloneWindow::attachTransport()
{
    // Under the callback lock: the player sets a play head of its own around each block while
    // the processor has none.
    auto& processor = *holder->processor;
    const juce::ScopedLock blocks (processor.getCallbackLock());
    processor.setPlayHead (&transport);
}

void StandaloneWindow::updateContent()
{
    auto* content = new Content (*this);
    content->getStrip().onSettingsChanged = [this] { storeTransport(); };
    content->getStrip().onOptions = [this] { showOptions(); };
    content->getStrip().onInputNotice = [this] { holder->showAudioSettingsDialog(); };
    content->getStrip().setFollowingMidiClock (clockFollower.isEnabled());
    setContentOwned (content, true);
    content->getStrip().setInputMuted (holder->getProcessorHasPotentialFeedbackLoop()
                                       && static_cast<bool> (holder->getMuteInputValue().getValue()));
    content->getStrip().setAudioDeviceMissing (holder->deviceManager.getCurrentAudioDevice() == nullptr);
}

void StandaloneWindow::resetToDefaultState()
{
    holder->stopPlaying();
    clearContentComponent();
    holder->processor->setPlayHead (nullptr);
    holder->deletePlugin();
    if (auto* settings = holder->settings.get())
        settings->removeValue ("filterState");
    holder->createPlugin();
    attachTransport();
    updateContent();
    holder->startPlaying();
}

void StandaloneWindow::showOptions()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem ("Audio/MIDI Settings...", [this] { holder->showAudioSettingsDialog(); });
    menu.addItem ("Follow MIDI clock", true, clockFollower.isEnabled(),
                  [this] { setFollowingMidiClock (! clockFollower.isEnabled()); });
    menu.addSeparator();
    menu.addItem ("Save current state...", [this] { holder->askUserToSaveState(); });
    menu.addItem ("Load a saved state...", [this] { holder->askUserToLoadState(); });
    menu.addSeparator();
    menu.addItem ("Reset to default state", [safe = juce::Component::SafePointer<StandaloneWindow> (this)]
    {
        // Not from inside the strip's own call: the reset replaces the strip.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->resetToDefaultState();
        });
    });
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

void StandaloneWindow::setFollowingMidiClock (bool shouldFollow)
{
    clockFollower.setEnabled (shouldFollow);
    getStrip().setFollowingMidiClock (shouldFollow);
    storeTransport();
}

void StandaloneWindow::storeTransport()
{
    if (auto* settings = holder->settings.get())
    {
        transport.storeIn (*settings);
        settings->setValue ("transportFollowsMidiClock", clockFollower.isEnabled());
    }
}

void StandaloneWindow::valueChanged (juce::Value& value)
{
    if (auto* content = dynamic_cast<Content*> (getContentComponent()))
        content->getStrip().setInputMuted (static_cast<bool> (value.getValue()));
}

void StandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showDeviceState();
}

void StandaloneWindow::showDeviceState()
{
    if (auto* content = dynamic_cast<Content*> (getContentComponent()))
        content->getStrip().setAudioDeviceMissing (holder->deviceManager.getCurrentAudioDevice() == nullptr);
}

void StandaloneWindow::closeButtonPressed()
{
    holder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    if (auto* content = dynamic_cast<Content*> (getContentComponent()))
        return content->getStrip().keyPressed (key);
    return false;
}
} // namespace velmora
