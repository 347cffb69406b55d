#include "gui/dialogs/DialogHost.h"

#include "gui/dialogs/DialogBase.h"

bool DialogHost::showFrom (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
{
    for (auto* c = &opener; c != nullptr; c = c->getParentComponent())
    {
        if (auto* host = dynamic_cast<DialogHost*> (c))
        {
            host->addDialog (dialog.release());
            return true;
        }
    }

    return false;
}
