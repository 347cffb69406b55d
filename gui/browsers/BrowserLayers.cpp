#include "gui/browsers/BrowserLayers.h"

#include "gui/main/MainComponent.h"

namespace BrowserLayers
{
    bool showDialog (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
    {
        auto* main = MainComponent::find (&opener);
        if (main == nullptr || dialog == nullptr)
            return false;

        main->addDialog (dialog.release());
        return true;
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
