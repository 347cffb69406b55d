#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One page of the tutorials overlay: a grid of 3 columns and 3 rows (9 tiles)
// or 2 rows (6 tiles). The overlay owns the tiles; the page only lays them out.
class TutorialPage : public juce::Component
{
public:
    TutorialPage();

    juce::Array<juce::Component*> tiles;
    int tilesPerPage = 9;

    static constexpr int sideInset = 30;
    static constexpr int topInset = 20;
    static constexpr int cellGap = 2;
    static constexpr int tileMargin = 10;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialPage)
};
