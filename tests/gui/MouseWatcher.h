#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mivutest
{
    // Counts the mouse events that reach a component or any component inside
    // it, so a test can wait until JUCE has handled real input (xdotool)
    // before it looks at the result — also when the input should change
    // nothing, where there is no change to wait for.
    class MouseWatcher : private juce::MouseListener
    {
    public:
        explicit MouseWatcher (juce::Component& watched);
        ~MouseWatcher() override;

        int downs = 0;
        int drags = 0;
        int ups = 0;

        // Pumps the message loop until `count` mouse-ups in all have arrived.
        bool waitForUps (int count, int timeoutMs = 5000);

    private:
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }

        juce::Component::SafePointer<juce::Component> component;
    };
}
