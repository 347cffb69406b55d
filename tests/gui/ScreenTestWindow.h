#pragma once

#include "tests/support/PumpUntil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mivutest
{
    // Pumps the message loop until the condition holds, nudging every window
    // of the kit so that JUCE reads the X events queued for it (clicks from
    // xdotool, paint completions) without waiting for other traffic.
    // Its limit is a hang guard, as pumpUntil's.
    bool pumpUntilWithX (const std::function<bool()>& condition, int timeoutMs = minimumHangGuardMs,
                         const char* file = __builtin_FILE(), int line = __builtin_LINE());

    // The same for a condition that may rightly not come (pumpUntilOrFor),
    // and for a fixed time.
    bool pumpUntilOrForWithX (const std::function<bool()>& condition, int milliseconds);
    void pumpForWithX (int milliseconds);

    // The server's pixels of the top-left width x height of any native
    // window (clipped to it); an invalid image when it cannot be read.
    juce::Image readBackWindow (unsigned long nativeWindow, int width, int height);

    // A real top-level window on the X server showing one component at a
    // given size, with no title bar, over a background of a known colour.
    // What it shows is read back from the server, not from JUCE. When the
    // running test has failed by the time the window goes, its last picture
    // is kept as a PNG beside the test output (see screenshotFolder()).
    class ScreenTestWindow
    {
    public:
        ScreenTestWindow (juce::Component& content, int width, int height,
                          juce::Colour background = juce::Colours::black);
        ~ScreenTestWindow();

        // Mapped on the server and painted at least once.
        bool waitUntilShown (int timeoutMs = minimumHangGuardMs);

        // Waits until the server shows the frame of the tree as it is now:
        // the window's repaint has been blitted, every OpenGL context inside
        // has swapped a frame that painted the tree after this call, and a
        // round trip on JUCE's connection has passed. A failed wait fails
        // the test as a hang guard.
        bool waitForLastFrame (int timeoutMs = minimumHangGuardMs);

        // waitForLastFrame(), then the picture: the screen of a still tree,
        // in content pixels. Invalid when the wait failed.
        juce::Image captureSettled (int timeoutMs = minimumHangGuardMs);

        // Reads back until the condition holds for a picture (for moving
        // screens); returns the condition's last result. The limit is a
        // hang guard, as pumpUntil's.
        bool waitForPixels (const std::function<bool (const juce::Image&)>& condition, int timeoutMs = minimumHangGuardMs,
                            const char* file = __builtin_FILE(), int line = __builtin_LINE());

        // The server's pixels of the content now, without waiting.
        juce::Image capture();

        // The last picture read back.
        const juce::Image& lastCapture() const noexcept { return last; }

        // Root-window coordinates of a point of the content, for xdotool.
        juce::Point<int> toScreen (juce::Point<int> contentPoint) const;

        unsigned long nativeWindow() const;
        juce::Component& getHost();

        // Writes the last picture (or a new one) as <folder>/<test>-<label>.png
        // and returns the file.
        juce::File keepScreenshot (const juce::String& label);

        // $MIVU_SCREENSHOT_DIR, else "screenshots" in the working folder.
        static juce::File screenshotFolder();

    private:
        struct Host;
        std::unique_ptr<Host> host;
        juce::Image last;
    };
}
