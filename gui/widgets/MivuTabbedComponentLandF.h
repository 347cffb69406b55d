#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MivuGUI
{
    // The browser tabs' look: the front tab is a filled tab shape in its
    // tab's colour, with rounded top corners and flared feet (the first tab
    // has a straight left edge); the others show their title only. The title
    // colours are the tab bar's frontTextColourId and tabTextColourId of this
    // look: white at 0xcc and the browser panes' grey unless the owner sets others.
    class MivuTabbedComponentLandF : public juce::LookAndFeel_V4
    {
    public:
        MivuTabbedComponentLandF();

        void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
        void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

        // The front tab's shape for a button of the given size.
        static juce::Path frontTabPath (float width, float height, bool firstTab);

        // Where the title goes.
        static juce::Rectangle<float> titleArea (float width, float height, bool firstTab);

        static float titleFontHeight (float height);
    };
}
