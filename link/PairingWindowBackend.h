#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

// Shows the window in which the user pairs a Bluetooth LE MIDI device. The
// link layer owns the open-once rule; the window itself comes from the
// platform's user interface.
class PairingWindowBackend
{
public:
    class Window
    {
    public:
        virtual ~Window() = default;
        // Brings the window to the front, whichever application is active.
        virtual void toFront() = 0;
    };

    virtual ~PairingWindowBackend() = default;

    // Shows a new window, at `bounds` when given, else where the system puts
    // it. `onClosed` runs on the message thread when the user closes it; the
    // window may still be inside its own event handling then, so it is
    // destroyed later.
    virtual std::unique_ptr<Window> createWindow (const juce::Rectangle<int>* bounds,
                                                  std::function<void()> onClosed) = 0;
};
