#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the vertical and the horizontal fade lists share: the items, the
// selection and the drag that moves it. A drag of more than 10 pixels moves
// the selection one item per 10 pixels, down or right towards the first item.
class FadeListBase : public juce::Component
{
public:
    // Filled by the owner.
    std::vector<juce::String> items;

    // -1: nothing selected, nothing drawn, drags ignored. Set and read by
    // the owner; there is no change notification.
    int selectedIndex = -1;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override {}

    // White for the selection, darker by 0.3 + 0.1 k for its k-th neighbour.
    static juce::Colour textColour (int distance);

protected:
    explicit FadeListBase (bool vertical);

    bool hasSelection() const;

private:
    int coordinateOf (const juce::MouseEvent& e) const;

    const bool vertical;
    int lastCoordinate = 0;
};
