#include "tests/gui/LayerTestHost.h"

#include "gui/dialogs/TextDialog.h"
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

    int LayerTestHost::countMessageCards (const juce::OwnedArray<DialogBase>& held, const juce::String& text)
    {
        int n = 0;
        for (auto* d : held)
            if (auto* card = dynamic_cast<TextDialog*> (d))
                n += card->textView.editor.getText() == text ? 1 : 0;
        return n;
    }
}
