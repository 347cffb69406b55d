// JUCE's X headers, kept to this file: their macros clash with GoogleTest.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/gui/JuceXConnection.h"
#include "tests/support/X11Probe.h"

namespace mivutest
{
    void syncJuceConnection()
    {
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            x11probe::roundTrip (windowSystem->getDisplay());
    }
}
