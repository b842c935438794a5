#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The transport strip drawn in the page's own look: warm white glass, ink text, pills, the
// peach-to-coral accent for what is on.
class TransportStripLook final : public juce::LookAndFeel_V4
{
public:
    static const juce::Colour ink, inkDim, coral, peach, line, glass;

    TransportStripLook();

    // The strip's background: the page's pale gradient with a hairline towards the page.
    static void paintStripBackground (juce::Graphics&, juce::Rectangle<float> area, bool lineAtBottom);
    // A pill: glass, or the accent when on; a focus ring when it has the keyboard.
    static void paintPill (juce::Graphics&, juce::Rectangle<float> area, bool on, bool highlighted, bool down,
                           bool focused);
    static juce::Font stripFont (float height, bool bold);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Font getPopupMenuFont() override;
};
} // namespace velmora
