#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A transparent layer over scrolled content: vertical drags and the wheel
// move a scroll position with momentum, presses that did not drag come out
// as clicks for the owner to pass on to what lies beneath.
class VerticalScrollOverlay : public juce::Component,
                              private juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener
{
public:
    using ScrollPosition = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    VerticalScrollOverlay();
    ~VerticalScrollOverlay() override;

    std::function<void()> onPositionChanged;
    std::function<void (const juce::MouseEvent&)> onClick;

    int dragEventCount = 0;
    int maxDragEvents = 10;
    int clickSlop = 30;
    int mouseDownY = 0;
    bool dragged = false;

    // Owners set the range ([0, content height - view height] for content
    // taller than the view) and read the position when laying out.
    void setScrollRange (juce::Range<double> range);
    juce::Range<double> getScrollRange() const noexcept { return scrollRange; }
    double getScrollPosition() const noexcept { return scrollPosition.getPosition(); }
    void setScrollPosition (double position) { scrollPosition.setPosition (position); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    ScrollPosition scrollPosition;

private:
    void positionChanged (ScrollPosition&, double newPosition) override;

    juce::Range<double> scrollRange { -std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalScrollOverlay)
};
