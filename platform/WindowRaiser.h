#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Brings a top-level window above the others. JUCE's toFront only asks a
// window manager (_NET_ACTIVE_WINDOW), so where there is none nothing moves;
// the raise asked of the X server here is passed to a window manager that
// manages the window, so the desktop still decides.
namespace WindowRaiser
{
    // The window is shown first where it was hidden or minimised. Message thread.
    void bringToFront (juce::Component& topLevelWindow);
}
