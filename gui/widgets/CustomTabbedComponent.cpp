#include "gui/widgets/CustomTabbedComponent.h"

namespace MivuGUI
{
    CustomTabbedComponent::CustomTabbedComponent (juce::TabbedButtonBar::Orientation orientation)
        : juce::TabbedComponent (orientation)
    {
    }

    int CustomTabbedComponent::tabX (int width, int index)
    {
        // In single precision, as the positions of the drawn tabs were chosen with.
        const float w = (float) width;
        return (int) (w * (float) index - (index > 0 ? (float) (int) (w * 0.153f * (float) index) : 0.0f));
    }

    void CustomTabbedComponent::resized()
    {
        juce::TabbedComponent::resized();
        layoutTabButtons();
    }

    void CustomTabbedComponent::currentTabChanged (int newIndex, const juce::String& newName)
    {
        // The tab bar lays its buttons out again on every change of tab.
        layoutTabButtons();

        if (onCurrentTabChanged)
            onCurrentTabChanged (newIndex, newName);
    }

    void CustomTabbedComponent::layoutTabButtons()
    {
        auto& bar = getTabbedButtonBar();
        for (int i = 0; i < bar.getNumTabs(); ++i)
            if (auto* button = bar.getTabButton (i))
                button->setBounds (tabX (tabWidth, i), 0, tabWidth, getTabBarDepth());
    }
}
