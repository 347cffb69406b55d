#include "platform/WindowNames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }
}

bool WindowNames::apply (void* nativeWindow, const juce::String& title,
                         const juce::String& instanceName, const juce::String& className)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || nativeWindow == nullptr)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return false;
    }

    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;

    // Xlib's default handler would end the process on a window not yet there.
    const auto previous = XSetErrorHandler (ignoreError);

    XWindowAttributes attributes {};
    const bool known = XGetWindowAttributes (display, window, &attributes) != 0;

    if (known)
    {
        const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
        const auto* text = reinterpret_cast<const unsigned char*> (title.toRawUTF8());
        const int length = (int) title.getNumBytesAsUTF8();

        for (auto* name : { "WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
            XChangeProperty (display, window, XInternAtom (display, name, False), utf8, 8, PropModeReplace, text, length);

        XClassHint hint {};
        juce::String instance (instanceName), type (className);
        hint.res_name = const_cast<char*> (instance.toRawUTF8());
        hint.res_class = const_cast<char*> (type.toRawUTF8());
        XSetClassHint (display, window, &hint);
    }

    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return known;
}
