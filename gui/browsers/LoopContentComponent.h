#pragma once

#include "gui/browsers/LoopBrowserComponent.h"
#include "gui/browsers/ModeBrowsersComponent.h"

#include <array>

// The loops page: one loop grid per mode. A mode change also clears the
// search text. The browsers screen builds it but shows no tab for it.
class LoopContentComponent : public ModeBrowsersComponent
{
public:
    LoopContentComponent();
    ~LoopContentComponent() override;

    // Opens the new-loop card on the active mode's loop list.
    void add() override;
    void updateDisplayedMode (int mode) override;

    std::array<LoopBrowserComponent, 4> loopBrowsers { LoopBrowserComponent (MivuMode::drums), LoopBrowserComponent (MivuMode::bass),
                                                      LoopBrowserComponent (MivuMode::chords), LoopBrowserComponent (MivuMode::lead) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopContentComponent)
};
