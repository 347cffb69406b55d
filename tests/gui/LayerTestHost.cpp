#include "tests/gui/LayerTestHost.h"

#include "gui/main/DialogHosting.h"

namespace mivutest
{
    LayerTestHost::LayerTestHost() = default;

    LayerTestHost::~LayerTestHost() = default;

    void LayerTestHost::addDialog (DialogBase* dialog)
    {
        addHostedDialog (dialogs, *this, dialog);
        resized();
    }

    void LayerTestHost::setActivePopup (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor)
    {
        popupHost.show (popup, anchor);
    }

    void LayerTestHost::resized()
    {
        for (auto* dialog : dialogs)
            dialog->setBounds (getLocalBounds());
    }
}
