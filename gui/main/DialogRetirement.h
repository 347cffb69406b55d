#pragma once

#include "gui/dialogs/DialogBase.h"

// Takes every hidden dialog out of `dialogs` and out of `host`'s children at
// once, and deletes them from a posted message: a hidden dialog may be the
// one whose button handler is running (it hid itself and opened the next
// dialog), so it must outlive the message that is being handled. Message
// thread only.
void retireHiddenDialogs (juce::OwnedArray<DialogBase>& dialogs, juce::Component& host);
