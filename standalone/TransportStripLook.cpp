#include "standalone/TransportStripLook.h"

namespace velmora
{
// The page's palette (web/index.html): --ink, --ink-dim, the accent's two ends, --line and
// the tiles' white glass.
const juce::Colour TransportStripLook::ink { 0xff4c4350 };
const juce::Colour TransportStripLook::inkDim { 0x6b4c4350 };
const juce::Colour TransportStripLook::coral { 0xffff7e96 };
const juce::Colour TransportStripLook::peach { 0xffffb27e };
const juce::Colour TransportStripLook::line { 0xff785a6e };
const juce::Colour TransportStripLook::glass { 0x99ffffff };

TransportStripLook::TransportStripLook()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfffffbf9));
    setColour (juce::PopupMenu::textColourId, ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, coral.withAlpha (0.85f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, ink);
    setColour (juce::Label::textColourId, ink);
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightColourId, peach.withAlpha (0.45f));
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::CaretComponent::caretColourId, coral);
    setColour (juce::TooltipWindow::textColourId, ink);
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xfffef6f4));
    setColour (juce::DocumentWindow::textColourId, ink);
}

juce::Font TransportStripLook::stripFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (height).withStyle (bold ? "Bold" : "Regular"));
}

void TransportStripLook::paintStripBackground (juce::Graphics& g, juce::Rectangle<float> area, bool lineAtBottom)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffffdfb), area.getX(), area.getY(),
                                             juce::Colour (0xfffdf2f3), area.getRight(), area.getBottom(), false));
    g.fillRect (area);
    // The page's warm corner glows, faintly, so the strip reads as the same surface.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x40ffcda5), area.getX(), area.getCentreY(),
                                             juce::Colour (0x00ffcda5), area.getX() + area.getWidth() * 0.35f,
                                             area.getCentreY(), false));
    g.fillRect (area);
    g.setColour (line.withAlpha (0.16f));
    g.fillRect (area.withHeight (1.0f).withY (lineAtBottom ? area.getBottom() - 1.0f : area.getY()));
}

void TransportStripLook::paintPill (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted,
                                    bool down, bool focused)
{
    const float radius = area.getHeight() * 0.5f;
    if (on)
    {
        g.setGradientFill (juce::ColourGradient (peach, area.getX(), area.getY(), coral, area.getX(),
                                                 area.getBottom(), false));
        g.fillRoundedRectangle (area, radius);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawHorizontalLine (juce::roundToInt (area.getY() + 1.0f), area.getX() + radius,
                              area.getRight() - radius);
    }
    else
    {
        g.setColour (glass.withMultipliedAlpha (highlighted ? 1.5f : 1.0f));
        g.fillRoundedRectangle (area, radius);
        g.setColour (line.withAlpha (highlighted ? 0.26f : 0.16f));
        g.drawRoundedRectangle (area.reduced (0.5f), radius, 1.0f);
    }
    if (down)
    {
        g.setColour (line.withAlpha (0.10f));
        g.fillRoundedRectangle (area, radius);
    }
    if (focused)
    {
        g.setColour (coral.withAlpha (0.9f));
        g.drawRoundedRectangle (area.reduced (0.75f), radius, 1.5f);
    }
}

void TransportStripLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    paintPill (g, button.getLocalBounds().toFloat().reduced (0.5f), button.getToggleState(), highlighted, down,
               button.hasKeyboardFocus (false));
}

void TransportStripLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() ? juce::Colours::white : ink.withAlpha (button.isEnabled() ? 0.85f : 0.4f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

juce::Font TransportStripLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return stripFont (juce::jmin (12.0f, static_cast<float> (buttonHeight) * 0.55f), true).withExtraKerningFactor (0.04f);
}

void TransportStripLook::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int, int,
                                       juce::ComboBox& box)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height))
                          .reduced (0.5f);
    paintPill (g, area, false, box.isMouseOver (true), down, box.hasKeyboardFocus (true));
    // A small chevron, in the dim ink the page uses for secondary marks.
    const float cx = area.getRight() - 9.0f, cy = area.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.0f, cy - 1.5f);
    chevron.lineTo (cx, cy + 1.5f);
    chevron.lineTo (cx + 3.0f, cy - 1.5f);
    g.setColour (inkDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font TransportStripLook::getComboBoxFont (juce::ComboBox& box)
{
    return stripFont (juce::jmin (13.0f, static_cast<float> (box.getHeight()) * 0.6f), true);
}

void TransportStripLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 0, box.getWidth() - 18, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
}

void TransportStripLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
        return;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (getLabelFont (label));
    g.drawText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                label.getJustificationType(), false);
}

juce::Font TransportStripLook::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

void TransportStripLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.fillRoundedRectangle (area, area.getHeight() * 0.5f);
}

void TransportStripLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.setColour (coral.withAlpha (0.9f));
    g.drawRoundedRectangle (area.reduced (0.75f), area.getHeight() * 0.5f, 1.5f);
}

juce::Rectangle<int> TransportStripLook::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto font = stripFont (12.5f, false);
    const int w = juce::roundToInt (juce::GlyphArrangement::getStringWidth (font, text)) + 22;
    const int h = 24;
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 16,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 14,
                                 w, h)
        .constrainedWithin (parentArea);
}

void TransportStripLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // A tooltip is a window of its own, opaque without a compositor: square, filled whole.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.fillAll (juce::Colour (0xfffffbf9));
    g.setColour (line.withAlpha (0.22f));
    g.drawRect (area, 1.0f);
    g.setColour (ink);
    g.setFont (stripFont (12.5f, false));
    g.drawText (text, area.reduced (10.0f, 0.0f), juce::Justification::centredLeft, true);
}

juce::Font TransportStripLook::getPopupMenuFont()
{
    return stripFont (14.0f, false);
}
} // namespace velmora
