#pragma once

#include <juce_core/juce_core.h>

// The names a desktop shows for a top-level window: its title (WM_NAME,
// _NET_WM_NAME and the icon names) and its class (WM_CLASS, instance and
// class name). JUCE gives the title only as the old WM_NAME and the class as
// the application's short name; task bars and window lists read these.
namespace WindowNames
{
    // False while the X server does not know the window yet: JUCE creates it
    // on a connection of its own that may not have been flushed. Message thread.
    bool apply (void* nativeWindow, const juce::String& title,
                const juce::String& instanceName, const juce::String& className);
}
