#pragma once

#include "gui/dialogs/DialogBase.h"

// How a host keeps its dialogs. Message thread only.

// Takes every hidden dialog out of `dialogs` and out of `host`'s children at
// once, and deletes them from a posted message: a hidden dialog may be the
// one whose button handler is running (it hid itself and opened the next
// dialog), so it must outlive the message that is being handled.
void retireHiddenDialogs (juce::OwnedArray<DialogBase>& dialogs, juce::Component& host);

// Retires the hidden dialogs, then appends `dialog` (owned from now on) and
// shows it as a child of `host`, always on top, above the dialogs before it.
// The host lays it out afterwards.
void addHostedDialog (juce::OwnedArray<DialogBase>& dialogs, juce::Component& host, DialogBase* dialog);
