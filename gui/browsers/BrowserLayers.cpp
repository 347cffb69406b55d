#include "gui/browsers/BrowserLayers.h"

#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/main/MainComponent.h"

namespace BrowserLayers
{
    bool showDialog (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
    {
        return dialog != nullptr && DialogHost::showFrom (opener, std::move (dialog));
    }

    std::function<void()> messageLater (juce::Component* hostComponent, const juce::String& message)
    {
        juce::Component::SafePointer<juce::Component> host (hostComponent);
        return [host, message]
        {
            if (host != nullptr)
                DialogHost::showFrom (*host, std::make_unique<TextDialog> (message));
        };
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
