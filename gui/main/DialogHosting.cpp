#include "gui/main/DialogHosting.h"

#include <memory>

void retireHiddenDialogs (juce::OwnedArray<DialogBase>& dialogs, juce::Component& host)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int i = dialogs.size(); --i >= 0;)
    {
        if (dialogs.getUnchecked (i)->isVisible())
            continue;

        std::shared_ptr<DialogBase> retired (dialogs.removeAndReturn (i));
        host.removeChildComponent (retired.get());
        juce::MessageManager::callAsync ([retired] {});
    }
}

void addHostedDialog (juce::OwnedArray<DialogBase>& dialogs, juce::Component& host, DialogBase* dialog)
{
    jassert (dialog != nullptr);
    if (dialog == nullptr)
        return;

    retireHiddenDialogs (dialogs, host);

    dialogs.add (dialog);
    host.addAndMakeVisible (dialog);
    dialog->setAlwaysOnTop (true);
}
