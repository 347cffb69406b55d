#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the X server itself says about our windows, through a connection of
// the test's own. Kept apart from Xlib's header, whose macros clash with
// JUCE and GoogleTest.
namespace x11probe
{
    // Makes the atoms a window manager would have made, so that windows can
    // tell a close request. Call before the first window opens.
    bool prepare();
    void release();

    // The window holding the keyboard focus, 0 for none.
    unsigned long focusWindow();

    // True when `window` or one of its ancestors is `ancestor`.
    bool isWithin (unsigned long window, unsigned long ancestor);

    bool isViewable (unsigned long window);

    // Distinct pixel values the server holds for the window's area: what the
    // user actually sees of it. 0 when it cannot be read.
    int distinctColours (unsigned long window);

    // Pixels the server holds for an area of a window, as 0xAARRGGBB with
    // alpha 0xff, row by row. Empty when the window is not viewable or the
    // area lies outside it (it is clipped to the window).
    struct Capture
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };

    Capture capture (unsigned long window, int x, int y, int width, int height);

    // A viewable top-level window whose _NET_WM_PID is `pid`, 0 while there is none.
    unsigned long mappedWindowOfProcess (long pid);

    // The window's position on the root window.
    bool rootPosition (unsigned long window, int& x, int& y);

    // What a window manager sends when the user clicks a window's close box.
    void sendDeleteWindow (unsigned long window);

    // An event the window ignores. JUCE reads X events when its connection
    // becomes readable; one that Xlib queued during an earlier round trip
    // waits for the next traffic, which on a desktop never stops coming.
    void nudge (unsigned long window);

    // Waits until the server has carried out every request sent so far, so
    // none of them (a nudge) reaches a window destroyed after this call.
    void sync();

    // The same on another client's connection to the server (an Xlib
    // Display*, JUCE's own): every request that client made so far has been
    // carried out when it returns.
    void roundTrip (void* display);

    // A text property of a window (WM_NAME, _NET_WM_NAME...) as its bytes,
    // UTF-8 for the UTF8_STRING type; empty when the window has none.
    std::string textProperty (unsigned long window, const char* property);

    // WM_CLASS as the desktop reads it: instance name, then class name.
    std::vector<std::string> classNames (unsigned long window);
}
