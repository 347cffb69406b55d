#include "BinaryData.h"
#include "content/TuningLibrary.h"
#include "engine/Mivu.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/gui/MainWindowOverDevice.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/SongBrowserFixture.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    mivutest::DevicePeerDeviceState::State harbourLights()
    {
        mivutest::DevicePeerDeviceState::State s;
        s.songName = "Harbour Lights";
        return s;
    }

    // The application's parts in the order it builds them: the engine, which
    // finds the device peer itself, the edit buffer and the main component in
    // a window, with the header over the real trees.
    struct ConnectedSongOnScreenE2E : public mivutest::MainWindowOverDevice
    {
        static void SetUpTestSuite() { useOwnDataFolder ("mivu-connected-song"); }

        void SetUp() override
        {
            TuningLibrary tuning;
            tuning.init (trees.runtimeRoot, true);
            const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize));
            tuning.import (juce::ValueTree::fromXml (*xml));
            library.init (trees.runtimeRoot, true);

            deviceState.attach (peer);
            engine.init (trees.persistentRoot, trees.runtimeRoot);
            buffer.init (trees.persistentRoot, trees.runtimeRoot);

            showMain();
            ASSERT_FALSE (HasFatalFailure());
            flags.wrap (trees.runtimeRoot);
            ASSERT_TRUE (connected (0, "Harbour Lights")) << "no connection to the device peer";
        }

        mivutest::DevicePeerDeviceState deviceState { harbourLights() };
        Mivu engine;
        SongLibrary library;
        SongEditBufferManager buffer;
        SongEditBufferInterface flags;
    };
}

TEST_F (ConnectedSongOnScreenE2E, TheHeaderAndTheSongBrowserShowTheDevicesSongAndAQuitRightAfterConnectingAsksNothing)
{
    auto& song = main->header.songArea;

    // Not in the library: modified, and shown so.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return song.getSongNameWithOptionalModifiedIndicator() == "Harbour Lights*"; }, 5000));

    // The name is drawn, in white, over the width the layout gave it.
    auto shot = window->captureSettled();
    const auto box = main->getLocalArea (&song, song.getLocalBounds());
    const auto text = song.textArea.toNearestInt().translated (box.getX(), box.getY());
    const auto drawn = mivutest::boundsOfColour (shot.getClippedImage (text.expanded (2)), juce::Colours::white, 40);
    EXPECT_GT (drawn.getWidth(), text.getWidth() - 8) << "only part of the name is drawn";
    EXPECT_GT (mivutest::countPixels (shot, text, juce::Colours::white, 40), 40);
    window->keepScreenshot ("connectedSong");

    // Saved once the polls brought the device's tempo in, the device's song
    // is the library's; after the next connection
    // a quit at once asks nothing and the application goes.
    ASSERT_TRUE (mivutest::pumpUntil ([this]
    {
        return juce::approximatelyEqual ((double) trees.device()[MivuProperties::TempoPropertyId], 96.5);
    }, 5000));
    flags.toggleValue (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId, true);
    ASSERT_TRUE (library.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, "Harbour Lights").isValid());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return song.getSongNameWithOptionalModifiedIndicator() == "Harbour Lights"; }, 5000));

    // The song browser marks the library's tile of the device's song.
    auto& browser = main->content.getBrowsers().songContent.songBrowser;
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        auto* tile = mivutest::songTileOf (browser, "Harbour Lights");
        return tile != nullptr && tile->isSelected();
    }, 5000));

    reconnect ("Harbour Lights");
    // The device's tempo comes with the first polls after the read-back;
    // until then the buffer may differ from the library for a moment.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return song.getSongNameWithOptionalModifiedIndicator() == "Harbour Lights"; }, 5000))
        << song.getSongNameWithOptionalModifiedIndicator();
    ASSERT_NE (mivutest::songTileOf (browser, "Harbour Lights"), nullptr);
    EXPECT_TRUE (mivutest::songTileOf (browser, "Harbour Lights")->isSelected());
    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
    mivutest::pumpFor (200);
    EXPECT_EQ (prompts, 0);
    EXPECT_EQ (prompt(), nullptr);
}
