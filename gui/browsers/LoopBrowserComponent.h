#pragma once

#include "content/LoopLibrary.h"
#include "content/LoopList.h"
#include "device/MivuMode.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserListComponent.h"

// The loops of one mode as tiles, after a "New Loop" tile that opens the
// new-loop card. Without a "LoopList" for its mode the browser stays inert.
class LoopBrowserComponent : public BrowserListComponent
{
public:
    explicit LoopBrowserComponent (MivuMode::ModeId mode);
    ~LoopBrowserComponent() override;

    void newEntryCompClicked() override;
    void derivedInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) override;
    void forEachEntry (std::function<void (juce::ValueTree)> visit) override;
    bool entryMatchesTag (juce::ValueTree entry, juce::String token) override;
    BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistentRoot,
                                                        juce::ValueTree runtimeRoot) override;

    MivuProperties deviceProperties;
    UiProperties uiProperties;
    LoopLibrary loopLibrary;
    LoopList loopList;
    const MivuMode::ModeId mode;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopBrowserComponent)
};
