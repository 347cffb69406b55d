#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/HorizontalPopupMenuComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// How the browsers reach the window's layers: the nearest host among a
// component and its parents shows the dialog or the popup. Without a host
// nothing is shown and false comes back.
namespace BrowserLayers
{
    bool showDialog (juce::Component& opener, std::unique_ptr<DialogBase> dialog);

    // Shows `message` in the window's message card when called, on this
    // host (a component that is a dialog host); nothing once it is gone.
    std::function<void()> messageLater (juce::Component* host, const juce::String& message);

    // `anchorInOpener` in the opener's coordinates; a negative coordinate
    // means "at the mouse".
    bool showPopup (juce::Component& opener, std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent> popup,
                    juce::Point<int> anchorInOpener);
}
