#include "gui/browsers/LoopBrowserComponent.h"

#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/LoopBrowserEntryComponent.h"
#include "gui/browsers/NewLoopDialogComponent.h"

LoopBrowserComponent::LoopBrowserComponent (MivuMode::ModeId m)
    : mode (m)
{
    setName ("LoopBrowserComponent");
    showNewEntryComponent = true;
    entryTypeWord = "Loop";
}

LoopBrowserComponent::~LoopBrowserComponent() = default;

void LoopBrowserComponent::newEntryCompClicked()
{
    BrowserLayers::showDialog (*this, std::make_unique<NewLoopDialogComponent> (loopList.getValueTree()));
}

void LoopBrowserComponent::derivedInit (juce::ValueTree, juce::ValueTree runtime)
{
    deviceProperties.wrap (runtime);
    uiProperties.wrap (runtime);
    loopLibrary.wrap (runtime);

    const auto modeName = MivuMode::getModeName (mode);
    if (loopLibrary.isWrapping())
        loopList.wrap (loopLibrary.getValueTree().getChildWithProperty (LoopList::ModePropertyId, modeName));

    if (! loopList.isWrapping())
        return;

    followList (loopList);
    loopList.startListening();

    rebuildBrowserEntryList();
}

void LoopBrowserComponent::forEachEntry (std::function<void (juce::ValueTree)> visit)
{
    if (! loopList.isWrapping())
        return;

    auto list = loopList.getValueTree();
    for (int i = 0; i < list.getNumChildren(); ++i)
        visit (list.getChild (i));
}

bool LoopBrowserComponent::entryMatchesTag (juce::ValueTree entry, juce::String token)
{
    return tagOrNameBeginsWith (entry, LoopEntry::NamePropertyId, LoopEntry::TagListPropertyId, token, TagCase::asStored);
}

BrowserEntryComponent* LoopBrowserComponent::createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistent,
                                                                          juce::ValueTree runtime)
{
    return new LoopBrowserEntryComponent (entry, persistent, runtime, getHandleLookup());
}
