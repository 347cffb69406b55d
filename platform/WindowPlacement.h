#pragma once

#include <juce_core/juce_core.h>

// Where the X server holds a top-level window now, in physical pixels on the
// root window: a move the application has not heard of yet (its event still
// in the socket) is already there.
namespace WindowPlacement
{
    // False when the server does not know the window (or no server answers).
    bool rootPosition (void* nativeWindow, int& x, int& y);
}
