#include "tests/gui/MouseWatcher.h"

#include "tests/gui/ScreenTestWindow.h"

namespace mivutest
{
    MouseWatcher::MouseWatcher (juce::Component& watched) : component (&watched)
    {
        watched.addMouseListener (this, true);
    }

    MouseWatcher::~MouseWatcher()
    {
        if (component != nullptr)
            component->removeMouseListener (this);
    }

    bool MouseWatcher::waitForUps (int count, int timeoutMs)
    {
        return pumpUntilWithX ([this, count] { return ups >= count; }, timeoutMs);
    }
}
