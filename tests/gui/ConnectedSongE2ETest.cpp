#include "BinaryData.h"
#include "content/TuningLibrary.h"
#include "engine/Mivu.h"
#include "foundation/RuntimeProperties.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "platform/SerialPortLister.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/SongBrowserFixture.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    struct ConnectedSongOnScreenE2E : public testing::Test
    {
        static void SetUpTestSuite()
        {
            static const juce::File folder = mivutest::makeUniqueTempFolder ("mivu-connected-song");
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv (MainComponent::noOpenGLVariable, "1", 1);
        }

        static void TearDownTestSuite() { unsetenv (MainComponent::noOpenGLVariable); }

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

            main = std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot);
            main->content.setVisible (false);
            main->splashScreen.setVisible (false);
            window = std::make_unique<mivutest::ScreenTestWindow> (*main, 975, 665);
            ASSERT_TRUE (window->waitUntilShown());

            flags.wrap (trees.runtimeRoot);
            app.wrap (trees.runtimeRoot);
            ASSERT_TRUE (connected (0)) << "no connection to the device peer";
        }

        void TearDown() override
        {
            if (main != nullptr)
                main->dialogs.clear();
            window.reset();
            main.reset();
            mivutest::pumpFor (50);
        }

        int status() const { return (int) trees.device()[MivuProperties::ConnectionStatusPropertyId]; }

        // Connected, the read-back done (the lock goes last) and the name shown.
        bool connected (size_t receivedBefore)
        {
            return mivutest::pumpUntil ([&]
            {
                const auto received = peer.getReceived();
                bool lockSent = false;
                for (size_t i = receivedBefore; i < received.size(); ++i)
                    lockSent = lockSent || received[i].payload == std::vector<juce::uint8> { 3, 1, 0, 14, 0 };
                return status() == MivuProperties::connected && lockSent
                       && main->header.songArea.getSongNameWithOptionalModifiedIndicator().startsWith ("Harbour Lights");
            }, 20000);
        }

        void reconnect()
        {
            peer.unplug();
            ASSERT_TRUE (mivutest::pumpUntil ([this] { return status() == MivuProperties::disconnected; }, 10000));
            const auto before = peer.getReceivedCount();
            peer.replug();
            ASSERT_TRUE (connected (before)) << "no new connection";
        }

        ModalSongSaveDialog* prompt() const
        {
            for (auto* dialog : main->dialogs)
                if (auto* p = dynamic_cast<ModalSongSaveDialog*> (dialog); p != nullptr && p->isVisible())
                    return p;
            return nullptr;
        }

        // The application's quit request; a prompt that shows is counted and
        // answered with "discard" from inside its loop.
        int requestQuit()
        {
            juce::MessageManager::callAsync ([this]
            {
                if (mivutest::pumpUntilWithX ([this] { return prompt() != nullptr; }, 3000))
                {
                    ++prompts;
                    if (prompt()->discardButton.onClick)
                        prompt()->discardButton.onClick();
                }
            });
            app.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, true);
            app.triggerSystemRequestedQuit();
            return (int) trees.runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId];
        }

        mivutest::TestTrees trees;
        mivutest::DevicePeerDeviceState deviceState { harbourLights() };
        mivutest::DevicePeer peer;
        SerialPortLister::ScopedOverride ports { [this] { return juce::StringArray (peer.getPath()); } };
        Mivu engine;
        SongLibrary library;
        SongEditBufferManager buffer;
        std::unique_ptr<MainComponent> main;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
        SongEditBufferInterface flags;
        RuntimeProperties app;
        int prompts = 0;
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

    reconnect();
    EXPECT_EQ (song.getSongNameWithOptionalModifiedIndicator(), "Harbour Lights");
    ASSERT_NE (mivutest::songTileOf (browser, "Harbour Lights"), nullptr);
    EXPECT_TRUE (mivutest::songTileOf (browser, "Harbour Lights")->isSelected());
    EXPECT_EQ (requestQuit(), RuntimeProperties::QuitStateQuit);
    mivutest::pumpFor (200);
    EXPECT_EQ (prompts, 0);
    EXPECT_EQ (prompt(), nullptr);
}
