#include "platform/WindowRaiser.h"

#include <X11/Xlib.h>

void WindowRaiser::bringToFront (juce::Component& window)
{
    if (auto* peer = window.getPeer(); peer != nullptr && peer->isMinimised())
        peer->setMinimised (false);

    window.setVisible (true);
    window.toFront (true);

    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    // A connection of its own: JUCE keeps its display to itself.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XRaiseWindow (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
        XFlush (display);
        XCloseDisplay (display);
    }
}
