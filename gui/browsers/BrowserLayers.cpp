#include "gui/browsers/BrowserLayers.h"

#include "gui/dialogs/DialogHost.h"
#include "gui/main/MainComponent.h"

namespace BrowserLayers
{
    bool showDialog (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
    {
        return dialog != nullptr && DialogHost::showFrom (opener, std::move (dialog));
    }

    bool showPopup (juce::Component& opener, std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent> popup,
                    juce::Point<int> anchorInOpener)
    {
        auto* main = MainComponent::find (&opener);
        if (main == nullptr || popup == nullptr)
            return false;

        auto anchor = main->getLocalPoint (&opener, anchorInOpener);
        if (anchorInOpener.x < 0 || anchorInOpener.y < 0)
            anchor = main->getMouseXYRelative();

        main->setActivePopup (popup, anchor);
        return true;
    }
}
