#include "gui/browsers/NewEntryComponent.h"

#include "gui/widgets/MivuColors.h"

#include <BinaryData.h>

NewEntryComponent::PlusIcon::PlusIcon()
    : drawable (juce::Drawable::createFromImageData (BinaryData::new_plus_symbol_svg, (size_t) BinaryData::new_plus_symbol_svgSize))
{
}

NewEntryComponent::NewEntryComponent (juce::Colour frameColour, const juce::String& typeWord)
    : BrowserEntryComponent (frameColour, {}, notSelectable),
      label ("New " + typeWord)
{
    menuButtonHidden = true;
}

NewEntryComponent::~NewEntryComponent() = default;

void NewEntryComponent::entryResized (juce::Rectangle<int> square)
{
    const float s = 0.41f * (float) square.getWidth();
    iconBounds = { (float) (getWidth() / 2) - s / 2.0f,
                   (float) (getHeight() / 2) - 0.06f * (float) square.getHeight() - s / 2.0f,
                   s, s };
}

void NewEntryComponent::entryPaint (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour (MivuColors::BrowserBackgroundGradientTop);
    g.fillRect (bounds);

    if (icon->drawable != nullptr)
        icon->drawable->drawWithin (g, iconBounds, juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setFont (tileFont);
    g.setColour (juce::Colour (0x66000000));
    g.drawText (label, secondTextLine.translated (1, 1), juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white);
    g.drawText (label, secondTextLine, juce::Justification::centredLeft, true);
}

void NewEntryComponent::loadEntry()
{
    if (auto click = onClick)
        click();
}
