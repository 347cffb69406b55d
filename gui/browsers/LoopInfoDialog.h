#pragma once

#include "content/LoopEntry.h"
#include "gui/dialogs/InfoDialogBase.h"

// A loop's card: its name, cover, tags and description, and "LOAD", which
// only closes it (a loop has nothing to send).
class LoopInfoDialog : public InfoDialogBase
{
public:
    explicit LoopInfoDialog (juce::ValueTree loop);
    ~LoopInfoDialog() override;

    LoopEntry loopEntry;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopInfoDialog)
};
