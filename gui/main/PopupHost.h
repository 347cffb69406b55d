#pragma once

#include "gui/widgets/HorizontalPopupMenuComponent.h"

#include <memory>

// Shows a host's popup menus, one at a time, and feeds the host's mouse
// events (its children's included) to the popup shown last, so that a click
// anywhere in the window reaches it. The registration is posted, so the
// click that opened the popup is over before the popup hears anything.
// The host keeps the popup in `holder`, which must outlive this object.
// Message thread only.
class PopupHost
{
public:
    PopupHost (juce::Component& host, std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& holder);
    ~PopupHost();

    // The popup held so far stops listening and is deleted; `popup` moves
    // into the holder, becomes a child, with its top edge at the anchor's y
    // and centred on its x, and in front. Hidden, it leaves the children
    // and stays held until the next one.
    void show (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor);

    // The popup listening now stops listening; a posted registration is
    // dropped too.
    void stop();

    bool isFeeding() const noexcept { return listener != nullptr; }

private:
    juce::Component& host;
    std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& holder;
    MivuGUI::HorizontalPopupMenuComponent* listener = nullptr;
    std::shared_ptr<int> generation = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (PopupHost)
};
