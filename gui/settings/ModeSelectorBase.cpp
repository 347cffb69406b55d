#include "gui/settings/ModeSelectorBase.h"

ModeSelectorBase::ModeSelectorBase (const juce::String& namePrefix, const juce::StringArray& texts)
{
    for (const auto& text : texts)
    {
        auto button = std::make_unique<SelectorModeButton> (namePrefix, text);
        addAndMakeVisible (*button);
        button->onClick = [this, b = button.get()] { select (b); };
        buttons.push_back (std::move (button));
    }
}

ModeSelectorBase::~ModeSelectorBase() = default;

void ModeSelectorBase::select (SelectorModeButton* button)
{
    int index = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setToggleState (buttons[i].get() == button, juce::dontSendNotification);
        if (buttons[i].get() == button)
            index = (int) i;
    }

    if (index >= 0)
        selected (index);
}

void ModeSelectorBase::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    int x = 0;

    for (size_t i = 0; i < buttons.size() && i < buttonWidths.size(); ++i)
    {
        const int pw = juce::jmin ((int) (buttonWidths[i] * (float) w), w - x);
        buttons[i]->setBounds (x + 1, 1, pw < 3 ? 0 : pw - 2, h < 3 ? 0 : h - 2);
        x += pw;
    }
}
