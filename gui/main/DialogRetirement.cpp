#include "gui/main/DialogRetirement.h"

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
