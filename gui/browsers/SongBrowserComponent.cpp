#include "gui/browsers/SongBrowserComponent.h"

#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/SongBrowserEntryComponent.h"
#include "gui/browsers/SongInfoDialog.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/widgets/MivuColors.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"

SongBrowserComponent::SongBrowserComponent()
{
    setName ("SongBrowserComponent");
    showNewEntryComponent = true;
    entryTypeWord = "Song";
}

SongBrowserComponent::~SongBrowserComponent() = default;

void SongBrowserComponent::derivedInit (juce::ValueTree persistent, juce::ValueTree runtime)
{
    persistentTree = persistent;
    runtimeTree = runtime;

    uiProperties.wrap (runtime);
    songLibrary.wrap (runtime);
    songLibraryInterface.init (runtime);

    if (! songLibrary.isWrapping())
        return;

    followList (songLibrary);

    editBufferSong.wrap (SongEditBufferManager::getEditBufferVT (runtime));
    editBufferSong.onNameChange = [this] (juce::String name)
    {
        for (int i = 0; i < getNumChildComponents(); ++i)
            if (auto* tile = dynamic_cast<SongBrowserEntryComponent*> (getChildComponent (i)))
                tile->selectForEditBufferName (name);
    };
    editBufferSong.startListening();
    songLibrary.startListening();

    rebuildBrowserEntryList();
}

void SongBrowserComponent::forEachEntry (std::function<void (juce::ValueTree)> visit)
{
    if (! songLibrary.isWrapping())
        return;

    auto library = songLibrary.getValueTree();
    for (int i = 0; i < library.getNumChildren(); ++i)
        visit (library.getChild (i));
}

bool SongBrowserComponent::entryMatchesTag (juce::ValueTree entry, juce::String token)
{
    // Songs compare their tags lower-cased, unlike loops and presets.
    return tagOrNameBeginsWith (entry, SongEntry::NamePropertyId, SongEntry::TagListPropertyId, token, TagCase::lowerCased);
}

BrowserEntryComponent* SongBrowserComponent::createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistent,
                                                                          juce::ValueTree runtime)
{
    return new SongBrowserEntryComponent (MivuColors::BrowserBackground, entry, persistent, runtime, getHandleLookup());
}

void SongBrowserComponent::addSong()
{
    songLibraryInterface.newSong ([this] (juce::String name, SongLibraryInterface::Continuation create)
                                  {
                                      showOverwriteVerificatonDialog (name, std::move (create));
                                  },
                                  [this] { uiProperties.setLoadingIndicatorVisible (true, false, false); },
                                  [this] { uiProperties.setLoadingIndicatorVisible (false, false, false); },
                                  BrowserLayers::messageLater (DialogHost::findFrom (*this), SongLibraryInterface::sendCutShortMessage));
}

void SongBrowserComponent::showOverwriteVerificatonDialog (juce::String name, std::function<void()> proceed)
{
    SongEntry provisional;
    provisional.init ({}, true);
    provisional.setName (name);

    auto dialog = std::make_unique<SongInfoDialog> (SongInfoDialog::fromNewSongCheck);
    dialog->init (provisional.getValueTree(), persistentTree, runtimeTree, std::move (proceed), {});
    BrowserLayers::showDialog (*this, std::move (dialog));
}
