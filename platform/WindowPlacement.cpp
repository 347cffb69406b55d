#include "platform/WindowPlacement.h"

#include <X11/Xlib.h>

namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }
}

bool WindowPlacement::rootPosition (void* nativeWindow, int& x, int& y)
{
    if (nativeWindow == nullptr)
        return false;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previous = XSetErrorHandler (ignoreError);
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;
    ::Window child = 0;
    const bool known = XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return known;
}
