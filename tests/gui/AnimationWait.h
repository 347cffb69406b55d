#pragma once

#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/PumpUntil.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mivutest
{
    // Waits out the desktop animator's 500 ms moves: pumps for 600 ms, then
    // on until no move is left (a loaded machine can lag), then a little
    // more so the animator's last change message has been delivered.
    inline bool waitOutAnimations (int timeoutMs = 10000)
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        pumpForWithX (600);
        const bool done = pumpUntilWithX ([&animator] { return ! animator.isAnimating(); }, timeoutMs);
        pumpForWithX (50);
        return done;
    }
}
