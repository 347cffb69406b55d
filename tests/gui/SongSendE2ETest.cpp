#include "foundation/UiProperties.h"
#include "gui/browsers/SongBrowserComponent.h"
#include "gui/browsers/SongBrowserEntryComponent.h"
#include "gui/browsers/SongInfoDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"
#include "songs/SongManager.h"
#include "tests/gui/DialogScreen.h"
#include "tests/gui/SongBrowserFixture.h"
#include "tests/support/ContentUploadPeerFixture.h"
#include "tests/support/UniqueTempFolder.h"

using namespace contenttest;

// A song sent from its card with the application's engine, which found the
// device peer on a pseudo-terminal itself, the song manager over a temp
// folder and the edit buffer following the device.
class SongSendE2E : public ContentPeerFixture, public mivutest::DialogScreen
{
protected:
    SongSendE2E() : DialogScreen (975, 612) { viaDetection = true; }

    void SetUp() override
    {
        ContentPeerFixture::SetUp();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (const char* name : { "Evening", "Groove" })
        {
            SongEntry song;
            song.init ({}, true);
            song.setName (name);
            song.setValue<float> (104.0f, SongEntry::TempoPropertyId, true);
            folder.getChildFile (juce::String (name) + SongManager::songFileExtension)
                .replaceWithText (song.getValueTree().createXml()->toString());
        }

        ui.init (runtimeRoot, true);
        bufferState.init (runtimeRoot, true);
        library.init (runtimeRoot, true);
        songs.init (settingsRoot, runtimeRoot, folder.getFullPathName());
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return library.getValueTree().getNumChildren() == 2; }, 10000));
        buffer.init (settingsRoot, runtimeRoot);

        observer.wrap (runtimeRoot);
        observer.onLoadSongComplete = [this] { ++completions; };
        observer.startListening();

        ui.onLoadingIndicatorVisibleChange = [this] (bool visible, bool) { overlayChanges.add (visible ? "shown" : "hidden"); };
        ui.startListening();

        host.addAndMakeVisible (browser, 0);
        browser.setBounds (0, 0, 975, 612);
        browser.init (settingsRoot, runtimeRoot);
        ASSERT_TRUE (window.waitUntilShown());
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return tileOf ("Groove") != nullptr && tileOf ("Evening") != nullptr
                                                     && browser.getTiles().size() == 3 && settled(); }, 10000));
    }

    void TearDown() override
    {
        observer.onLoadSongComplete = nullptr;
        ui.onLoadingIndicatorVisibleChange = nullptr;
        host.dialogs.clear();
        ContentPeerFixture::TearDown();
    }

    // The grid in name order, after the library's first re-sort.
    bool settled() const
    {
        auto& tiles = browser.getTiles();
        return tiles.size() == 3 && dynamic_cast<SongBrowserEntryComponent*> (tiles[1].get()) != nullptr
               && static_cast<SongBrowserEntryComponent*> (tiles[1].get())->nameCaption == "Evening";
    }

    SongBrowserEntryComponent* tileOf (const juce::String& name) const { return mivutest::songTileOf (browser, name); }

    SongInfoDialog* openCard (const juce::String& name)
    {
        auto* tile = tileOf (name);
        if (tile == nullptr)
            return nullptr;
        // A click on the tile away from its dots runs "Info".
        if (! click (screenCentreOf (*tile)))
            return nullptr;
        if (! mivutest::pumpUntilWithX ([&] { return dynamic_cast<SongInfoDialog*> (host.dialogs.getLast()) != nullptr; }))
            return nullptr;
        return dynamic_cast<SongInfoDialog*> (host.dialogs.getLast());
    }

    int lockWrites (int value) const { return countOf (commandLog(), "set 1/14 [" + juce::String (value) + "]"); }

    juce::String bufferName() const
    {
        return SongEditBufferManager::getEditBufferVT (runtimeRoot)[SongEntry::NamePropertyId].toString();
    }

    // Sends from the open card and follows the upload to its end.
    void sendAndFollow (SongInfoDialog& card, const juce::String& name)
    {
        const int locksBefore = lockWrites (0);
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return card.loadButton.isEnabled(); }, 10000));
        ASSERT_TRUE (click (card.loadButton));

        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return overlayChanges.contains ("shown"); }, 10000));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return completions == 1; }, 30000)) << "the upload's marker";
        EXPECT_GT (lockWrites (0), locksBefore) << "the upload ends with the lock released";
        EXPECT_EQ (overlayChanges.joinIntoString ("|"), "shown|hidden");
        EXPECT_EQ (deviceTree()[MivuProperties::SongNamePropertyId].toString(), name);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return bufferName() == name; }, 10000)) << bufferName();
    }

    // Before the song manager, so the folder goes after its last writes.
    mivutest::ScopedTempFolder temp { "mivu-song-send" };
    juce::File data = temp.folder;
    juce::File folder = data.getChildFile (SongManager::SongsFolderName);
    UiProperties ui;
    SongEditBufferInterface bufferState;
    SongLibrary library;
    SongManager songs;
    SongEditBufferManager buffer;
    MivuProperties observer;
    SongBrowserComponent browser;
    juce::StringArray overlayChanges;
    int completions = 0;
};

TEST_F (SongSendE2E, SendToMivuUploadsTheSongBehindTheOverlayAndSelectsItsTile)
{
    auto* card = openCard ("Groove");
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->dialogType, SongInfoDialog::fromSongTile);
    sendAndFollow (*card, "Groove");
    EXPECT_FALSE (card->isVisible());

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return tileOf ("Groove") != nullptr && tileOf ("Groove")->isSelected(); }, 10000));
    EXPECT_FALSE (tileOf ("Evening")->isSelected());
}

TEST_F (SongSendE2E, ASongRemovedWhileItsCardIsOpenIsNotSentAndItsCardSaysSo)
{
    auto* card = openCard ("Groove");
    ASSERT_NE (card, nullptr);
    const auto bufferBefore = bufferName();

    library.removeSong ("Groove");
    ASSERT_EQ (tileOf ("Groove"), nullptr) << "the tile left the grid";
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! folder.getChildFile ("Groove.song").existsAsFile(); }, 10000));

    const int locksBefore = lockWrites (1);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return card->loadButton.isEnabled(); }, 10000));
    ASSERT_TRUE (click (card->loadButton));
    EXPECT_TRUE (card->isVisible());
    EXPECT_TRUE (card->isEntryGone());
    EXPECT_FALSE (card->loadButton.isEnabled());
    EXPECT_EQ (card->goneMessage, SongInfoDialog::goneText);
    window.captureSettled();
    window.keepScreenshot ("song-card-gone");

    // Nothing reaches the device: no upload's lock, no overlay, no new song.
    mivutest::pumpFor (500);
    EXPECT_EQ (lockWrites (1), locksBefore);
    EXPECT_TRUE (overlayChanges.isEmpty());
    EXPECT_EQ (completions, 0);
    EXPECT_EQ (bufferName(), bufferBefore);
}

TEST_F (SongSendE2E, ASendThatTheUnplugCutsShortSaysSoOnceAndLeavesTheBufferState)
{
    auto* card = openCard ("Groove");
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return card->loadButton.isEnabled(); }, 10000));
    goSilentAtTheLock();
    ASSERT_TRUE (click (card->loadButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return overlayChanges.contains ("shown"); }, 10000));
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000)) << "the upload began";

    const bool modifiedBefore = bufferState.isEditBufferModified();
    peer.unplug();

    auto cutShortCards = [&] { return host.countMessageCards (SongLibraryInterface::sendCutShortMessage); };
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return cutShortCards() > 0; }, 30000)) << "the user is told";
    // The dropped completion marker comes after the status: it tells nothing more.
    ASSERT_TRUE (drainPostedWork());
    mivutest::pumpFor (300);
    EXPECT_EQ (cutShortCards(), 1);
    EXPECT_EQ (completions, 1) << "the dropped marker still fired";
    EXPECT_EQ (overlayChanges.joinIntoString ("|"), "shown|hidden");
    EXPECT_EQ (bufferState.isEditBufferModified(), modifiedBefore) << "the header's \"*\" stays as it is";

    auto* told = dynamic_cast<TextDialog*> (host.dialogs.getLast());
    ASSERT_NE (told, nullptr);
    EXPECT_TRUE (told->isVisible());
    window.captureSettled();
    window.keepScreenshot ("song-send-cut-short");
}
