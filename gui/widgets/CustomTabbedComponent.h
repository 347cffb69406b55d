#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace MivuGUI
{
    // A tabbed component whose tab buttons all have one width and overlap the
    // tab before them by about 15 % of it, so that the front tab's flared feet
    // lie over its neighbours.
    class CustomTabbedComponent : public juce::TabbedComponent
    {
    public:
        explicit CustomTabbedComponent (juce::TabbedButtonBar::Orientation orientation = juce::TabbedButtonBar::TabsAtTop);

        std::function<void (int, const juce::String&)> onCurrentTabChanged;
        int tabWidth = 130;

        // The x of tab button i in the tab bar.
        static int tabX (int tabWidth, int index);

        void resized() override;
        void currentTabChanged (int newIndex, const juce::String& newName) override;

    private:
        void layoutTabButtons();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTabbedComponent)
    };
}
