#include "tests/gui/LayerTestHost.h"

#include "gui/main/DialogRetirement.h"

namespace mivutest
{
    LayerTestHost::LayerTestHost() = default;

    LayerTestHost::~LayerTestHost() = default;

    void LayerTestHost::addDialog (DialogBase* dialog)
    {
        jassert (dialog != nullptr);

        retireHiddenDialogs (dialogs, *this);
        dialogs.add (dialog);
        addAndMakeVisible (dialog);
        dialog->setAlwaysOnTop (true);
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
