#include "gui/widgets/PageSelector.h"

PageSelector::PageSelector() = default;

PageSelector::~PageSelector()
{
    for (auto& button : pageButtons)
        button->setLookAndFeel (nullptr);
}

void PageSelector::setNumPages (int count, int selected)
{
    while (! pageButtons.empty())
    {
        pageButtons.back()->setLookAndFeel (nullptr);
        pageButtons.pop_back();
    }

    for (int i = 0; i < count; ++i)
    {
        auto button = std::make_unique<juce::ToggleButton> (juce::String (i));
        button->setName (juce::String (i));
        button->setLookAndFeel (&buttonLookAndFeel);
        auto* raw = button.get();
        button->onClick = [this, raw] { buttonClicked (raw); };
        addAndMakeVisible (*button);
        pageButtons.push_back (std::move (button));
    }

    currentPage = selected;

    if (selected >= 0 && selected < (int) pageButtons.size())
    {
        pageButtons[(size_t) selected]->setToggleState (true, juce::sendNotificationSync);
    }
    else if (! pageButtons.empty())
    {
        pageButtons.front()->setToggleState (true, juce::sendNotificationSync);
        if (onPageSelected)
            onPageSelected (0);
    }

    resized();
}

void PageSelector::showSelected (int index)
{
    for (size_t i = 0; i < pageButtons.size(); ++i)
        pageButtons[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

void PageSelector::buttonClicked (juce::ToggleButton* clicked)
{
    int index = -1;
    for (size_t i = 0; i < pageButtons.size(); ++i)
        if (pageButtons[i].get() == clicked)
            index = (int) i;

    showSelected (index);

    if (index < 0 || index == currentPage)
        return;

    showSelected (index);
    currentPage = index;

    if (onPageSelected)
        onPageSelected (index);
}

void PageSelector::resized()
{
    if (pageButtons.empty())
        return;

    juce::FlexBox row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignContent = juce::FlexBox::AlignContent::spaceBetween;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    const float side = (float) getHeight();
    for (auto& button : pageButtons)
        row.items.add (juce::FlexItem (*button).withWidth (side).withHeight (side));

    row.performLayout (getLocalBounds().toFloat());
}
