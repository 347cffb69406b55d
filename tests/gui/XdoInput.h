#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace mivutest
{
    // Real input through the X server's test extension, sent by xdotool, so
    // the events take the whole road a user's do (X server, JUCE's event
    // loop, peer, component). Points are root-window coordinates
    // (ScreenTestWindow::toScreen). Each call pumps the message loop while
    // xdotool runs and afterwards until JUCE has read what the server queued;
    // it returns false when xdotool failed or is missing.
    namespace xdo
    {
        bool available();

        bool moveTo (juce::Point<int> point);
        bool click (juce::Point<int> point, int button = 1);

        // Press at `from`, move in `steps` equal steps to `to`, release there.
        bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 10);

        // Press at `from`, move through each point in turn, release at the last.
        bool dragThrough (juce::Point<int> from, const juce::Array<juce::Point<int>>& points);

        // Keys by their X names ("Return", "shift", "a", "ctrl+z").
        bool key (const juce::String& keys);
        bool keyDown (const juce::String& keys);
        bool keyUp (const juce::String& keys);

        // Any xdotool command line, for what the helpers above do not cover.
        bool run (const juce::StringArray& arguments);
    }
}
