#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mivutest
{
    // JUCE-level mouse events handed straight to a component, each with a
    // time of the test's choosing: for gestures whose speed matters (flicks,
    // glides), which real input on a loaded machine cannot time. Positions
    // are in the component's coordinates; times are milliseconds after the
    // gesture's start.
    class SyntheticMouse
    {
    public:
        explicit SyntheticMouse (juce::Component& target);

        void down (juce::Point<float> position, double atMs = 0.0);
        void drag (juce::Point<float> position, double atMs);
        void up (juce::Point<float> position, double atMs);
        void move (juce::Point<float> position, double atMs = 0.0);
        void wheel (juce::Point<float> position, float deltaY, double atMs = 0.0);

        // Down at `from`, `steps` drags evenly spaced in place and time, up at
        // `to` at `durationMs`.
        void gesture (juce::Point<float> from, juce::Point<float> to, int steps, double durationMs);

        juce::MouseEvent eventAt (juce::Point<float> position, double atMs, bool buttonDown) const;

    private:
        juce::Component& target;
        juce::Time start;
        juce::Point<float> downPosition;
        juce::Time downTime;
        bool dragged = false;
    };
}
