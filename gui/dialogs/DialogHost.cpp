#include "gui/dialogs/DialogHost.h"

#include "gui/dialogs/DialogBase.h"

juce::Component* DialogHost::findFrom (juce::Component& opener)
{
    for (auto* c = &opener; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<DialogHost*> (c) != nullptr)
            return c;

    return nullptr;
}

bool DialogHost::showFrom (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
{
    auto* host = dynamic_cast<DialogHost*> (findFrom (opener));
    if (host == nullptr)
        return false;

    host->addDialog (dialog.release());
    return true;
}
