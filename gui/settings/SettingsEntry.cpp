#include "gui/settings/SettingsEntry.h"

#include "gui/widgets/MivuFonts.h"

SettingsEntry::SettingsEntry (SettingEntryComponentElement* control, bool forward, Layout rowLayout, const juce::String& text)
    : element (control), forwardClicks (forward), layout (rowLayout), label (text)
{
    if (element != nullptr)
        addAndMakeVisible (element);
}

SettingsEntry::~SettingsEntry() = default;

void SettingsEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SettingsEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SettingsEntry::mouseDown (const juce::MouseEvent& e)
{
    if (forwardClicks && element != nullptr)
        element->mouseDown (e);
}

void SettingsEntry::mouseUp (const juce::MouseEvent& e)
{
    if (forwardClicks && element != nullptr)
        element->mouseUp (e);
}

void SettingsEntry::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    int controlWidth = 0;

    if (layout == wideControl)
    {
        // A wide control grows with the row, less what the row is indented by.
        controlWidth = juce::jmin (w, (int) (0.5 * w + 1.5 * h - getX()));
        elementBounds = { w - controlWidth, (int) (0.11 * h), controlWidth, h };
    }
    else
    {
        controlWidth = juce::jmin (w, (int) (1.5 * h));
        elementBounds = { w - controlWidth, (int) (0.26 * h), controlWidth, h };
    }

    const int labelAreaWidth = w - controlWidth;

    if (element != nullptr)
    {
        // A control with a shape of its own is half a row high, right-aligned.
        const float ratio = element->getWidthOverHeight();
        if (ratio > 0.0f)
        {
            const double f = ratio * 0.5 * h;
            const int x = elementBounds.getX() + elementBounds.getWidth() + (int) (-0.5 * f) - (int) f / 2;
            const int y = elementBounds.getY() + (int) (0.25 * h) - (int) (0.5 * h) / 2;
            elementBounds = { x, y, (int) f, (int) (0.5 * h) };
        }

        element->setBounds (elementBounds);
    }

    labelBounds = { 5, 0, labelAreaWidth < 11 ? 0 : labelAreaWidth - 10, h };
}

void SettingsEntry::paint (juce::Graphics& g)
{
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (0.43f * (float) getHeight()));
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xb2ffffff));
    g.drawText (label, labelBounds, juce::Justification::left, true);
}
