#include "tests/gui/LayerTestHost.h"

namespace mivutest
{
    LayerTestHost::LayerTestHost() = default;

    LayerTestHost::~LayerTestHost()
    {
        *alive = false;
        stopFeedingPopup();
    }

    void LayerTestHost::addDialog (DialogBase* dialog)
    {
        jassert (dialog != nullptr);

        for (int i = dialogs.size(); --i >= 0;)
        {
            if (dialogs[i]->isVisible())
                continue;

            // Out of the list and the children now, deleted once the
            // message that is running has returned.
            std::shared_ptr<DialogBase> retired (dialogs.removeAndReturn (i));
            removeChildComponent (retired.get());
            juce::MessageManager::callAsync ([retired] {});
        }

        dialogs.add (dialog);
        addAndMakeVisible (dialog);
        dialog->setAlwaysOnTop (true);
        resized();
    }

    void LayerTestHost::setActivePopup (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor)
    {
        stopFeedingPopup();
        activePopup = std::move (popup);
        if (activePopup == nullptr)
            return;

        addAndMakeVisible (*activePopup);
        activePopup->setBounds (anchor.x - activePopup->getWidth() / 2, anchor.y, activePopup->getWidth(), activePopup->getHeight());
        activePopup->toFront (false);

        activePopup->onHidden = [this] (MivuGUI::HorizontalPopupMenuComponent* hidden)
        {
            stopFeedingPopup();
            removeChildComponent (hidden);
        };

        // After the click that opened it is over.
        juce::MessageManager::callAsync ([this, stillHere = alive]
        {
            if (! *stillHere || activePopup == nullptr || ! activePopup->isVisible())
                return;

            listeningPopup = activePopup.get();
            addMouseListener (listeningPopup, true);
        });
    }

    void LayerTestHost::stopFeedingPopup()
    {
        if (listeningPopup != nullptr)
            removeMouseListener (listeningPopup);
        listeningPopup = nullptr;
    }

    void LayerTestHost::resized()
    {
        for (auto* dialog : dialogs)
            dialog->setBounds (getLocalBounds());
    }
}
