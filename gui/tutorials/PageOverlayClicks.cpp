#include "gui/tutorials/PageOverlayClicks.h"

void forwardClickBelowPages (PageScrollOverlay& overlay, juce::Component& owner, const juce::MouseEvent& e, bool doubleClick)
{
    const auto event = e.getEventRelativeTo (&owner);
    auto* target = getComponentBelowDragScrollPages (&overlay, &owner, event);
    if (target == nullptr || target == &owner)
        return;

    if (auto* button = dynamic_cast<juce::Button*> (target))
    {
        if (! doubleClick)
            button->triggerClick();
        return;
    }

    const auto relative = event.getEventRelativeTo (target);
    if (doubleClick)
        target->mouseDoubleClick (relative);
    else
        target->mouseUp (relative);
}
