#include "gui/settings/PitchBendRangeComponent.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

namespace
{
    const juce::Colour unlitColour (0x1affffff);
}

PitchBendRangeComponent::RangeButton::RangeButton (const juce::String& buttonText, int value)
    : juce::Button ("RangeButton" + buttonText), text (buttonText), commandValue (value)
{
}

void PitchBendRangeComponent::RangeButton::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void PitchBendRangeComponent::RangeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool on = getToggleState();

    g.setColour (on ? MivuColors::AppBlue : unlitColour);
    g.fillEllipse (bounds);

    g.setColour (juce::Colours::white);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (juce::jmin (19.0f, 0.44f * bounds.getHeight())));
    g.drawText (text, bounds, juce::Justification::centred, true);

    if (on)
        g.drawEllipse (1.0f, 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f), juce::jmax (0.0f, bounds.getHeight() - 2.0f), 2.0f);
}

const std::vector<int>& PitchBendRangeComponent::displayValues()
{
    static const std::vector<int> values { 0, 25, 50, 100 };
    return values;
}

const std::vector<int>& PitchBendRangeComponent::commandValues()
{
    static const std::vector<int> values { 0, 12, 24, 48 };
    return values;
}

PitchBendRangeComponent::PitchBendRangeComponent()
{
    const auto& shown = displayValues();
    const auto& sent = commandValues();

    for (size_t i = 0; i < shown.size(); ++i)
    {
        auto button = std::make_unique<RangeButton> (juce::String (shown[i]) + "%", sent[i]);
        addAndMakeVisible (*button);
        button->onClick = [this, b = button.get()] { select (b); };
        buttons.push_back (std::move (button));
    }
}

PitchBendRangeComponent::~PitchBendRangeComponent() = default;

void PitchBendRangeComponent::select (RangeButton* button)
{
    for (auto& b : buttons)
        b->setToggleState (b.get() == button, juce::dontSendNotification);

    if (onRangeChanged)
        onRangeChanged (button->commandValue);
}

void PitchBendRangeComponent::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float d = juce::jmin (w / 4.5f, 0.85f * h);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::spaceBetween;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    for (auto& b : buttons)
        box.items.add (juce::FlexItem (*b).withWidth (d).withHeight (d));

    box.performLayout (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    lines.clear();
    if (buttons.empty())
        return;

    const float y0 = (float) (buttons.front()->getY() + buttons.front()->getHeight() / 2);
    for (size_t i = 1; i < buttons.size(); ++i)
        lines.emplace_back ((float) buttons[i - 1]->getRight(), y0, (float) buttons[i]->getX(), y0);
}

void PitchBendRangeComponent::paint (juce::Graphics& g)
{
    g.setColour (unlitColour);
    for (const auto& line : lines)
        g.drawLine (line, 1.0f);
}
