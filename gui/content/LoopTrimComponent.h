#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The loop editor's trim ring: two handles set a start and an end point
// around a circle, dragged up and down. A step that would cross a limit is
// refused whole and lost, not stored up.
class LoopTrimComponent : public juce::Component
{
public:
    // Not 2 pi: a value v is drawn v * 6.28 radians clockwise from the top.
    static constexpr float angleScale = 6.28f;
    static constexpr float minimumGap = 0.025f;
    static constexpr float dragScale = 1000.0f;

    enum DragTarget : int { none = 0, startHandle = 1, endHandle = 2 };

    LoopTrimComponent();

    void setStart (float newStart);
    void setEnd (float newEnd);
    float getStart() const noexcept { return start; }
    float getEnd() const noexcept { return end; }
    int getDragTarget() const noexcept { return dragTarget; }

    // 10 pixels above and left of the component's middle.
    juce::Point<float> ringCentre() const;
    float ringRadius() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static inline const juce::Colour idleColour { 0xffd3d3d3 };

private:
    void rebuildPaths();

    int lastPointerY = 0;
    float start = 0.0f;
    float end = 1.0f;
    juce::Path ring, startHandlePath, endHandlePath;
    int dragTarget = none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopTrimComponent)
};
