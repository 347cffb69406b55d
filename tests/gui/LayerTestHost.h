#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/main/PopupHost.h"
#include "gui/widgets/HorizontalPopupMenuComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mivutest
{
    // Hosts dialogs and a popup the way the main component does, through the
    // same helpers: dialogs get the whole area and stay owned while hidden
    // until the next addDialog, which retires the hidden ones and deletes
    // them from a posted message, so a dialog whose handler opened the next
    // one is gone only after that handler returned. The popup sees every
    // mouse-down in the host once the posted registration has run.
    class LayerTestHost : public juce::Component, public DialogHost
    {
    public:
        LayerTestHost();
        ~LayerTestHost() override;

        void addDialog (DialogBase* dialog) override;
        void setActivePopup (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor);

        // Whether the popup now gets the host's mouse events.
        bool popupIsListening() const noexcept { return popupHost.isFeeding(); }

        // Message cards (TextDialog) held, hidden or not, that say exactly this.
        int countMessageCards (const juce::String& text) const { return countMessageCards (dialogs, text); }
        static int countMessageCards (const juce::OwnedArray<DialogBase>& held, const juce::String& text);

        juce::OwnedArray<DialogBase> dialogs;
        std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent> activePopup;

        void resized() override;

    private:
        PopupHost popupHost { *this, activePopup };
    };
}
