#include "standalone/TransportStrip.h"

#include <cmath>

namespace velmora
{
namespace
{
    constexpr int pillHeight = 22;
    constexpr int denominators[] { 1, 2, 4, 8, 16 };

    juce::String tempoText (double bpm)
    {
        return juce::String (bpm, 2);
    }
} // namespace

// A round button with a drawn symbol: play (a stop square while playing) or back to bar 1.
class TransportStrip::IconButton final : public juce::Button
{
public:
    enum class Symbol { play, returnToStart };

    IconButton (const juce::String& name, Symbol s) : juce::Button (name), symbol (s) {}

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        const bool on = getToggleState();
        TransportStripLook::paintPill (g, area, on, highlighted, down, hasKeyboardFocus (false));
        g.setColour (on ? juce::Colours::white : TransportStripLook::ink.withAlpha (0.8f));
        const auto c = area.getCentre();
        juce::Path path;
        if (symbol == Symbol::play && on)
            path.addRoundedRectangle (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f, 1.5f);
        else if (symbol == Symbol::play)
            path.addTriangle (c.x - 3.5f, c.y - 5.0f, c.x - 3.5f, c.y + 5.0f, c.x + 5.0f, c.y);
        else
        {
            path.addRoundedRectangle (c.x - 5.0f, c.y - 4.5f, 2.0f, 9.0f, 0.8f);
            path.addTriangle (c.x + 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f, c.x - 2.5f, c.y);
        }
        g.fillPath (path);
    }

private:
    Symbol symbol;
};

// The tempo: drag up or down (1 bpm per 3 pixels, a hundredth with Shift), scroll, step with
// the arrow and Page keys, or double-click (or Return) and type.
class TransportStrip::TempoField final : public juce::Label
{
public:
    explicit TempoField (TransportStrip& s) : strip (s)
    {
        setEditable (false, true, false);
        setWantsKeyboardFocus (true);
        setJustificationType (juce::Justification::centred);
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        setTitle ("Tempo");
        setTooltip ("Tempo in bpm (20 to 300): drag up or down (Shift: finer), scroll, use the arrow keys, "
                    "or double-click to type");
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        TransportStripLook::paintPill (g, area, false, isMouseOver (true), false, hasKeyboardFocus (false));
        if (isBeingEdited())
            return;
        const auto value = TransportStripLook::stripFont (13.0f, true);
        const auto unit = TransportStripLook::stripFont (9.5f, true).withExtraKerningFactor (0.08f);
        const auto text = getText();
        const float valueWidth = juce::GlyphArrangement::getStringWidth (value, text);
        const juce::String unitText = followingClock ? "MIDI" : "BPM";
        const float unitWidth = juce::GlyphArrangement::getStringWidth (unit, unitText);
        const float x = area.getCentreX() - (valueWidth + 4.0f + unitWidth) * 0.5f;
        g.setColour (TransportStripLook::ink);
        g.setFont (value);
        g.drawText (text, juce::Rectangle<float> (x, area.getY(), valueWidth + 1.0f, area.getHeight()),
                    juce::Justification::centredLeft, false);
        g.setColour (TransportStripLook::inkDim);
        g.setFont (unit);
        g.drawText (unitText, juce::Rectangle<float> (x + valueWidth + 4.0f, area.getY() + 1.0f, unitWidth + 1.0f,
                                                   area.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        dragStart = strip.transport.getBpm();
        juce::Label::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (isBeingEdited())
            return;
        const double pixels = -e.getDistanceFromDragStartY();
        const double bpm = e.mods.isShiftDown() ? dragStart + pixels * 0.01
                                                : std::round (dragStart) + std::trunc (pixels / 3.0);
        strip.setBpm (bpm);
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (wheel.deltaY != 0.0f)
            strip.setBpm (strip.transport.getBpm() + (wheel.deltaY > 0.0f ? 1.0 : -1.0) * (e.mods.isShiftDown() ? 0.1 : 1.0));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const double fine = key.getModifiers().isShiftDown() ? 0.1 : 1.0;
        const double bpm = strip.transport.getBpm();
        if (key.isKeyCode (juce::KeyPress::upKey))
            strip.setBpm (bpm + fine);
        else if (key.isKeyCode (juce::KeyPress::downKey))
            strip.setBpm (bpm - fine);
        else if (key.isKeyCode (juce::KeyPress::pageUpKey))
            strip.setBpm (bpm + 10.0);
        else if (key.isKeyCode (juce::KeyPress::pageDownKey))
            strip.setBpm (bpm - 10.0);
        else if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::F2Key))
            showEditor();
        else
            return false;
        return true;
    }

    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

protected:
    void editorShown (juce::TextEditor* textEditor) override
    {
        textEditor->setJustification (juce::Justification::centred);
        textEditor->setFont (TransportStripLook::stripFont (13.0f, true));
        textEditor->setInputRestrictions (12, "0123456789.,");
        textEditor->selectAll();
    }

    // Typed text that is no number puts the tempo back; a number out of range is clamped.
    void textWasEdited() override
    {
        const auto text = getText().trim().replaceCharacter (',', '.');
        const bool number = text.isNotEmpty() && text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789");
        if (number)
            strip.setBpm (text.getDoubleValue());
        setText (tempoText (strip.transport.getBpm()), juce::dontSendNotification);
    }

public:
    bool followingClock = false;

private:
    TransportStrip& strip;
    double dragStart = StandaloneTransport::defaultBpm;
};

// Space toggles play from any of the strip's controls, before the control sees it.
class TransportStrip::SpaceKey final : public juce::KeyListener
{
public:
    explicit SpaceKey (TransportStrip& s) : strip (s) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::spaceKey))
            return false;
        strip.togglePlay();
        return true;
    }

private:
    TransportStrip& strip;
};

TransportStrip::TransportStrip (StandaloneTransport& t)
    : transport (t),
      playButton (std::make_unique<IconButton> ("Play", IconButton::Symbol::play)),
      returnButton (std::make_unique<IconButton> ("Back to bar 1", IconButton::Symbol::returnToStart)),
      tempoField (std::make_unique<TempoField> (*this)),
      spaceKey (std::make_unique<SpaceKey> (*this))
{
    setLookAndFeel (&look);
    setOpaque (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    setTitle ("Transport");

    playButton->setTooltip ("Play / stop (Space)");
    playButton->onClick = [this] { togglePlay(); };
    returnButton->setTooltip ("Back to bar 1");
    returnButton->onClick = [this]
    {
        transport.returnToStart();
        refresh();
    };
    tapButton.setTooltip ("Tap the tempo: two taps or more, in time");
    tapButton.onClick = [this]
    {
        if (const auto bpm = tapTempo.tap (juce::Time::getMillisecondCounterHiRes()))
            setBpm (*bpm);
    };
    tempoField->setText (tempoText (transport.getBpm()), juce::dontSendNotification);

    for (int n = 1; n <= StandaloneTransport::maxNumerator; ++n)
        numeratorBox.addItem (juce::String (n), n);
    for (const int d : denominators)
        denominatorBox.addItem (juce::String (d), d);
    numeratorBox.setTooltip ("Beats in a bar");
    denominatorBox.setTooltip ("The note value of a beat");
    numeratorBox.setTitle ("Beats in a bar");
    denominatorBox.setTitle ("Beat note value");
    numeratorBox.onChange = [this] { metreChosen(); };
    denominatorBox.onChange = [this] { metreChosen(); };

    inputNotice.setTooltip ("Audio input is muted to avoid a feedback loop: click for the audio settings");
    deviceNotice.setTooltip ("Nothing plays without an audio device: click for the audio settings");
    for (auto* notice : { &inputNotice, &deviceNotice })
        notice->onClick = [this]
        {
            if (onInputNotice)
                onInputNotice();
        };
    optionsButton.setTooltip ("Audio and MIDI settings, saved states, reset");
    optionsButton.onClick = [this]
    {
        if (onOptions)
            onOptions();
    };

    for (auto* c : std::initializer_list<juce::Component*> { playButton.get(), returnButton.get(), tempoField.get(),
                                                              &tapButton, &numeratorBox, &denominatorBox,
                                                              &deviceNotice, &inputNotice, &optionsButton })
    {
        c->setWantsKeyboardFocus (true);
        c->addKeyListener (spaceKey.get());
        addAndMakeVisible (c);
    }
    inputNotice.setVisible (false);
    deviceNotice.setVisible (false);
    // Focus order: the controls from left to right.
    int order = 1;
    for (auto* c : std::initializer_list<juce::Component*> { playButton.get(), returnButton.get(), tempoField.get(),
                                                              &tapButton, &numeratorBox, &denominatorBox,
                                                              &deviceNotice, &inputNotice, &optionsButton })
        c->setExplicitFocusOrder (order++);

    refresh();
    startTimerHz (30);
}

TransportStrip::~TransportStrip()
{
    for (auto* c : getChildren())
        c->removeKeyListener (spaceKey.get());
    setLookAndFeel (nullptr);
}

juce::Button& TransportStrip::getPlayButton() noexcept { return *playButton; }
juce::Button& TransportStrip::getReturnButton() noexcept { return *returnButton; }
juce::Label& TransportStrip::getTempoField() noexcept { return *tempoField; }

void TransportStrip::setInputMuted (bool muted)
{
    inputNotice.setVisible (muted);
    resized();
}

void TransportStrip::setAudioDeviceMissing (bool missing)
{
    deviceNotice.setVisible (missing);
    resized();
}

void TransportStrip::setFollowingMidiClock (bool following)
{
    tempoField->followingClock = following;
    tempoField->setTooltip (following ? "Tempo from MIDI clock: switch Follow MIDI clock off under Options to set it here"
                                      : "Tempo in bpm (20 to 300): drag up or down (Shift: finer), scroll, use the "
                                        "arrow keys, or double-click to type");
    tempoField->repaint();
}

void TransportStrip::togglePlay()
{
    transport.setPlaying (! transport.isPlaying());
    refresh();
    changed();
}

void TransportStrip::setBpm (double bpm)
{
    const double before = transport.getBpm();
    transport.setBpm (std::round (StandaloneTransport::clampBpm (bpm) * 100.0) / 100.0);
    tempoField->setText (tempoText (transport.getBpm()), juce::dontSendNotification);
    tempoField->repaint();
    if (transport.getBpm() != before)
        changed();
}

void TransportStrip::metreChosen()
{
    const int numerator = numeratorBox.getSelectedId(), denominator = denominatorBox.getSelectedId();
    if (numerator <= 0 || denominator <= 0)
        return;
    if (numerator == transport.getNumerator() && denominator == transport.getDenominator())
        return;
    transport.setMetre (numerator, denominator);
    refresh();
    changed();
}

void TransportStrip::changed()
{
    if (onSettingsChanged)
        onSettingsChanged();
}

void TransportStrip::timerCallback()
{
    refresh();
}

void TransportStrip::refresh()
{
    const bool playing = transport.isPlaying();
    if (playButton->getToggleState() != playing)
    {
        playButton->setToggleState (playing, juce::dontSendNotification);
        playButton->setTooltip (playing ? "Stop (Space)" : "Play (Space)");
    }
    numeratorBox.setSelectedId (transport.getNumerator(), juce::dontSendNotification);
    denominatorBox.setSelectedId (transport.getDenominator(), juce::dontSendNotification);
    if (! tempoField->isBeingEdited())
        tempoField->setText (tempoText (transport.getBpm()), juce::dontSendNotification);

    const auto text = StandaloneTransport::barBeatText (transport.getPpqPosition(), transport.getNumerator(),
                                                        transport.getDenominator());
    if (text != positionText)
    {
        positionText = text;
        repaint (positionArea);
    }
}

void TransportStrip::paint (juce::Graphics& g)
{
    TransportStripLook::paintStripBackground (g, getLocalBounds().toFloat(), true);

    g.setColour (TransportStripLook::inkDim);
    g.setFont (TransportStripLook::stripFont (14.0f, true));
    g.drawText ("/", slashArea, juce::Justification::centred, false);

    // The position: bar and beat, from 1, like a host's counter.
    const auto area = positionArea.toFloat().reduced (0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRoundedRectangle (area, area.getHeight() * 0.5f);
    g.setColour (TransportStripLook::line.withAlpha (0.12f));
    g.drawRoundedRectangle (area.reduced (0.5f), area.getHeight() * 0.5f, 1.0f);
    g.setColour (TransportStripLook::ink);
    g.setFont (TransportStripLook::stripFont (13.5f, true));
    g.drawText (positionText, positionArea, juce::Justification::centred, false);
}

void TransportStrip::resized()
{
    auto row = getLocalBounds().reduced (6, (height - pillHeight) / 2).withHeight (pillHeight);
    const auto take = [&row] (int width, int gapAfter)
    {
        auto r = row.removeFromLeft (width);
        row.removeFromLeft (gapAfter);
        return r;
    };
    playButton->setBounds (take (30, 4));
    returnButton->setBounds (take (26, 8));
    tempoField->setBounds (take (88, 4));
    tapButton.setBounds (take (38, 8));
    numeratorBox.setBounds (take (40, 0));
    slashArea = take (10, 0);
    denominatorBox.setBounds (take (40, 8));
    positionArea = take (60, 8);

    optionsButton.setBounds (row.removeFromRight (58));
    row.removeFromRight (4);
    inputNotice.setBounds (row.removeFromRight (juce::jmin (68, row.getWidth())));
    if (inputNotice.isVisible())
        row.removeFromRight (4);
    deviceNotice.setBounds (row.removeFromRight (juce::jmin (112, row.getWidth())));
    repaint();
}

juce::String TransportStrip::getTooltip()
{
    return positionArea.contains (getMouseXYRelative()) ? "Song position: bar and beat" : juce::String();
}

bool TransportStrip::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        togglePlay();
        return true;
    }
    return false;
}
} // namespace velmora
