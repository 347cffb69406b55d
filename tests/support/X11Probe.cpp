#include "tests/support/X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <X11/Xutil.h>

#include <initializer_list>
#include <set>

namespace
{
    Display* display = nullptr;

    int ignoreError (Display*, XErrorEvent*) { return 0; }

    // A window the probe names can be gone by the time the server reads the
    // request (a test window closing). Xlib's default handler ends the whole
    // process on such an error, and JUCE's own handler is removed once JUCE
    // shuts down, so the probe's requests carry their own.
    struct ScopedIgnoredErrors
    {
        ScopedIgnoredErrors() : previous (XSetErrorHandler (ignoreError)) {}
        ~ScopedIgnoredErrors()
        {
            XSync (display, False);
            XSetErrorHandler (previous);
        }

        XErrorHandler previous;
    };

    void sendClientMessage (unsigned long window, const char* type, long first)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }
}

namespace x11probe
{
    bool prepare()
    {
        if (display == nullptr)
            display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        // JUCE looks these up without creating them and then queries windows
        // with them; on a server without a window manager they would not exist.
        for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                            "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                            "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
            XInternAtom (display, name, False);

        XSync (display, False);
        return true;
    }

    void release()
    {
        if (display != nullptr)
        {
            const auto previous = XSetErrorHandler (ignoreError);
            XCloseDisplay (display);
            XSetErrorHandler (previous);
        }

        display = nullptr;
    }

    unsigned long focusWindow()
    {
        const ScopedIgnoredErrors ignored;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == PointerRoot ? 0 : focus;
    }

    bool isWithin (unsigned long window, unsigned long ancestor)
    {
        const ScopedIgnoredErrors ignored;
        Window current = window;

        while (current != 0)
        {
            if (current == ancestor)
                return true;

            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            if (! XQueryTree (display, current, &root, &parent, &children, &count))
                return false;

            if (children != nullptr)
                XFree (children);

            if (current == root)
                return false;

            current = parent;
        }

        return false;
    }

    bool isViewable (unsigned long window)
    {
        const ScopedIgnoredErrors ignored;
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
    }

    unsigned long mappedWindowOfProcess (long pid)
    {
        const ScopedIgnoredErrors ignored;
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (! XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count))
            return 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (! XGetWindowAttributes (display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;

            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                    &items, &left, &data) == Success && data != nullptr)
            {
                if (items == 1 && (long) *reinterpret_cast<unsigned long*> (data) == pid)
                    found = children[i];
                XFree (data);
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    void sendDeleteWindow (unsigned long window)
    {
        const ScopedIgnoredErrors ignored;
        sendClientMessage (window, "WM_PROTOCOLS", (long) XInternAtom (display, "WM_DELETE_WINDOW", False));
    }

    void sync()
    {
        if (display != nullptr)
        {
            const ScopedIgnoredErrors ignored;
            XSync (display, False);
        }
    }

    void roundTrip (void* other)
    {
        if (other != nullptr)
            XSync (static_cast<Display*> (other), False);
    }
}

namespace x11probe
{
    void nudge (unsigned long window)
    {
        const ScopedIgnoredErrors ignored;
        sendClientMessage (window, "MIVU_TEST_NUDGE", 0);
    }
}

namespace x11probe
{
    int distinctColours (unsigned long window)
    {
        const ScopedIgnoredErrors ignored;
        XWindowAttributes attributes {};
        if (! XGetWindowAttributes (display, window, &attributes) || attributes.map_state != IsViewable)
            return 0;

        XImage* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                   (unsigned int) attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;

        std::set<unsigned long> colours;
        for (int y = 0; y < attributes.height; y += 2)
            for (int x = 0; x < attributes.width; x += 2)
                colours.insert (XGetPixel (image, x, y));

        XDestroyImage (image);
        return (int) colours.size();
    }
}

namespace x11probe
{
    Capture capture (unsigned long window, int x, int y, int width, int height)
    {
        const ScopedIgnoredErrors ignored;
        Capture result;
        XWindowAttributes attributes {};

        if (! XGetWindowAttributes (display, window, &attributes) || attributes.map_state != IsViewable)
            return result;

        const int left = x < 0 ? 0 : x;
        const int top = y < 0 ? 0 : y;
        const int right = (x + width) > attributes.width ? attributes.width : x + width;
        const int bottom = (y + height) > attributes.height ? attributes.height : y + height;

        if (right <= left || bottom <= top)
            return result;

        // Our requests come after JUCE's on another connection: the sync
        // makes the server finish with everything queued so far first.
        XSync (display, False);
        XImage* image = XGetImage (display, window, left, top, (unsigned int) (right - left),
                                   (unsigned int) (bottom - top), AllPlanes, ZPixmap);
        if (image == nullptr)
            return result;

        result.width = right - left;
        result.height = bottom - top;
        result.pixels.resize ((size_t) (result.width * result.height));

        const unsigned long redMask = image->red_mask, greenMask = image->green_mask, blueMask = image->blue_mask;

        auto channel = [] (unsigned long pixel, unsigned long mask) -> std::uint32_t
        {
            if (mask == 0)
                return 0;

            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;

            const unsigned long maxValue = mask >> shift;
            return (std::uint32_t) ((((pixel & mask) >> shift) * 255 + maxValue / 2) / maxValue);
        };

        for (int row = 0; row < result.height; ++row)
            for (int column = 0; column < result.width; ++column)
            {
                const auto pixel = XGetPixel (image, column, row);
                result.pixels[(size_t) (row * result.width + column)] = 0xff000000u
                    | (channel (pixel, redMask) << 16) | (channel (pixel, greenMask) << 8) | channel (pixel, blueMask);
            }

        XDestroyImage (image);
        return result;
    }

    bool rootPosition (unsigned long window, int& x, int& y)
    {
        const ScopedIgnoredErrors ignored;
        Window child = 0;
        return XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    }
}

namespace x11probe
{
    std::string textProperty (unsigned long window, const char* property)
    {
        const ScopedIgnoredErrors ignored;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        std::string text;

        if (XGetWindowProperty (display, window, XInternAtom (display, property, False), 0, 4096, False,
                                AnyPropertyType, &type, &format, &items, &left, &data) == Success && data != nullptr)
        {
            if (format == 8)
                text.assign (reinterpret_cast<const char*> (data), items);
            XFree (data);
        }
        return text;
    }

    std::vector<std::string> classNames (unsigned long window)
    {
        const ScopedIgnoredErrors ignored;
        XClassHint hint {};
        std::vector<std::string> names;

        if (XGetClassHint (display, window, &hint))
        {
            names.emplace_back (hint.res_name != nullptr ? hint.res_name : "");
            names.emplace_back (hint.res_class != nullptr ? hint.res_class : "");
            if (hint.res_name != nullptr)
                XFree (hint.res_name);
            if (hint.res_class != nullptr)
                XFree (hint.res_class);
        }
        return names;
    }
}
