#include "BinaryData.h"
#include "content/TuningLibrary.h"
#include "engine/Mivu.h"
#include "gui/songedit/SongEditDialogComponent.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongManager.h"
#include "tests/gui/MainWindowOverDevice.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/DevicePeerContent.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using ObservedSongManager = mivutest::ObservedFolderManager<SongManager>;
    const juce::String passMarker ("pass-marker.txt");

    // 63 characters; cut to what the library keeps, a blank would end it.
    const juce::String longName ("Harbour Lights at Midnight, Live at the Docks, Extended Remix 2");
    const juce::String keptName ("Harbour Lights at Midnight, Live at the Docks, Extended Remix");

    using mivutest::childNames;

    // The application's parts over a songs folder of their own: the engine,
    // which finds the device peer itself, the folder manager, the edit buffer
    // and the main component in a window. The device keeps the song name it
    // is sent and reads its song back to a pull.
    struct SongNameE2E : public mivutest::MainWindowOverDevice
    {
        static void SetUpTestSuite() { useOwnDataFolder ("mivu-song-name"); }

        void start (const juce::String& deviceSongName)
        {
            ASSERT_TRUE (mivutest::xdo::available());
            ASSERT_TRUE (folder.createDirectory().wasOk());
            ASSERT_TRUE (folder.getChildFile (passMarker).replaceWithText ("counts passes"));

            TuningLibrary tuning;
            tuning.init (trees.runtimeRoot, true);
            const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize));
            tuning.import (juce::ValueTree::fromXml (*xml));

            songs.init (trees.persistentRoot, trees.runtimeRoot, folder.getFullPathName());
            library.wrap (trees.runtimeRoot);

            mivutest::DevicePeerDeviceState::State state;
            state.songName = deviceSongName;
            // A whole tempo, which the dialog's tempo field keeps as it is:
            // the device here does not take the tempo it is sent.
            state.tempoTimes100 = 12000;
            deviceState = std::make_unique<mivutest::DevicePeerDeviceState> (state);
            deviceState->attach (peer);
            peer.setScript ([this] (const mivutest::DevicePeer::Received& r) -> std::optional<mivutest::DevicePeer::Reply>
            {
                // The song name set is the one read back from now on.
                if (r.type() == 3 && r.group() == 3 && r.id() == 21)
                {
                    Bytes name (r.payload.begin() + 4, r.payload.end());
                    while (! name.empty() && name.back() == 0)
                        name.pop_back();
                    peer.setGetReply (3, 21, name);
                }
                if (auto reply = content.answer (r.payload))
                    return reply;
                return deviceState->answer (r);
            });

            engine.init (trees.persistentRoot, trees.runtimeRoot);
            buffer.init (trees.persistentRoot, trees.runtimeRoot);
            showMain();
            ASSERT_FALSE (HasFatalFailure());
            flags.wrap (trees.runtimeRoot);
            ASSERT_TRUE (connected (0, deviceSongName)) << "no connection to the device peer";

            // The device's tempo comes with the polls, which begin after the read-back.
            ASSERT_TRUE (mivutest::pumpUntil ([this]
            {
                return juce::approximatelyEqual ((double) trees.device()[MivuProperties::TempoPropertyId], 120.0);
            }, 5000));
        }

        void TearDown() override
        {
            MainWindowOverDevice::TearDown();
            data.deleteRecursively();
        }

        HeaderSongComponent& header() const { return main->header.songArea; }
        juce::String bufferName() const { return SongEditBufferManager::getEditBufferVT (trees.runtimeRoot)[SongEntry::NamePropertyId].toString(); }
        juce::String deviceName() const { return trees.device()[MivuProperties::SongNamePropertyId].toString(); }

        // The last song name the device was sent; nothing when none was.
        std::optional<juce::String> lastNameSent() const
        {
            std::optional<juce::String> name;
            for (const auto& r : peer.getReceived())
            {
                if (r.type() != 3 || r.group() != 3 || r.id() != 21)
                    continue;

                // The field is zero-padded, without a terminator when full.
                const auto begin = r.payload.begin() + 4;
                const auto end = std::find (begin, r.payload.end(), (juce::uint8) 0);
                name = juce::String::fromUTF8 (reinterpret_cast<const char*> (&*begin), (int) (end - begin));
            }
            return name;
        }

        juce::StringArray songFiles() const { return mivutest::fileNamesIn (folder, "*.song"); }

        juce::ValueTree readFile (const juce::String& fileName) const
        {
            if (auto xml = juce::XmlDocument::parse (folder.getChildFile (fileName)))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        juce::Point<int> screenCentreOf (juce::Component& c) const
        {
            return window->toScreen (main->getLocalArea (&c, c.getLocalBounds()).getCentre());
        }

        SongEditDialogComponent* editDialog() const
        {
            for (auto* dialog : main->dialogs)
                if (auto* d = dynamic_cast<SongEditDialogComponent*> (dialog); d != nullptr && d->isVisible())
                    return d;
            return nullptr;
        }

        // One song under `name` everywhere: its one file (which names it so),
        // the library, the buffer, the device tree and what the device was
        // last sent; not modified, past the next comparison, and shown so.
        void expectOneSongNamed (const juce::String& name)
        {
            ASSERT_TRUE (songs.waitForPasses (passMarker, 2));
            EXPECT_EQ (songFiles(), juce::StringArray { name + ".song" });
            EXPECT_EQ (readFile (name + ".song")[SongEntry::NamePropertyId].toString(), name);
            EXPECT_EQ (childNames (library.getValueTree()), juce::StringArray { name });
            EXPECT_EQ (bufferName(), name);
            EXPECT_EQ (deviceName(), name);
            EXPECT_EQ (lastNameSent().value_or ("(none)"), name);

            mivutest::pumpFor (1100);
            EXPECT_FALSE (flags.isEditBufferModified());
            EXPECT_EQ (header().getSongNameWithOptionalModifiedIndicator(), name);
        }

        juce::File data = mivutest::makeUniqueTempFolder ("mivu-song-name-data");
        juce::File folder = data.getChildFile (SongManager::SongsFolderName);
        std::unique_ptr<mivutest::DevicePeerDeviceState> deviceState;
        mivutest::DevicePeerContent content;
        ObservedSongManager songs;
        SongLibrary library;
        Mivu engine;
        SongEditBufferManager buffer;
        SongEditBufferInterface flags;
    };
}

TEST_F (SongNameE2E, ANameTypedInTheDialogStopsAtWhatTheLibraryKeepsAndIsSavedAsTyped)
{
    start ("Harbour Lights");
    ASSERT_FALSE (HasFatalFailure());

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (header())));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return editDialog() != nullptr; }, 5000));
    auto* dialog = editDialog();
    auto& field = dialog->nameField;

    // 63 characters typed over the whole name: the 63rd is refused.
    const auto typed = juce::String::repeatedString ("abcdefghi", 7);
    ASSERT_EQ (typed.length(), 63);
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (field)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return field.hasKeyboardFocus (true); }));
    field.selectAll();
    ASSERT_TRUE (mivutest::xdo::run ({ "type", "--delay", "15", typed }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return field.getText().length() >= 62; }, 10000));
    mivutest::pumpFor (200);
    const auto name = typed.substring (0, 62);
    EXPECT_EQ (field.getText(), name);

    // Saved: pulled from the device first, then stored under that name.
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (dialog->saveButton)));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return folder.getChildFile (name + ".song").existsAsFile(); }, 20000));
    expectOneSongNamed (name);

    EXPECT_EQ (requestQuit (false), RuntimeProperties::QuitStateQuit);
    mivutest::pumpFor (200);
    EXPECT_EQ (prompts, 0) << "a quit right after the save asks nothing";
}

TEST_F (SongNameE2E, ADevicesLongerSongNameIsSavedOnceAsTheLibraryKeepsItAndTheDeviceTakesThatName)
{
    ASSERT_EQ (longName.length(), 63);
    start (longName);
    ASSERT_FALSE (HasFatalFailure());

    // Not in the library: modified, and the mark stays in sight however
    // long the name: the name gives way.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return header().getSongNameWithOptionalModifiedIndicator() == longName + "*"; }, 5000));
    const auto drawn = header().getSongNameAsDrawn();
    EXPECT_TRUE (drawn.endsWith ("...*")) << drawn;
    EXPECT_TRUE (longName.startsWith (drawn.dropLastCharacters (4))) << drawn;
    EXPECT_LE (header().nameFont().getStringWidthFloat (drawn), header().textArea.getWidth() + 0.5f);

    // In pixels: the star stands high at the right end of the text, where
    // the dots before it sit low.
    auto shot = window->captureSettled();
    const auto box = main->getLocalArea (&header(), header().getLocalBounds());
    const auto font = header().nameFont();
    const auto text = header().textArea.withSizeKeepingCentre (font.getStringWidthFloat (drawn), header().textArea.getHeight())
                          .toNearestInt().translated (box.getX(), box.getY());
    const auto starWidth = juce::roundToInt (font.getStringWidthFloat ("*"));
    const auto starArea = text.withLeft (text.getRight() - starWidth).withHeight (text.getHeight() / 2).expanded (1, 0);
    EXPECT_GT (mivutest::countPixels (shot, starArea, juce::Colours::white, 60), 3) << "no star drawn";
    window->keepScreenshot ("longModifiedName");

    // Saved at the quit: the device, the buffer, the library and the file
    // take the library's form of the name, once.
    EXPECT_EQ (requestQuit (true), RuntimeProperties::QuitStateStay) << "put off while the song is pulled";
    EXPECT_EQ (prompts, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return (int) trees.runtimeRoot[RuntimeProperties::QuitStatePropertyId] == RuntimeProperties::QuitStateQuit; }, 20000))
        << "the save ends the quit";
    expectOneSongNamed (keptName);

    prompts = 0;
    EXPECT_EQ (requestQuit (false), RuntimeProperties::QuitStateQuit);
    mivutest::pumpFor (200);
    EXPECT_EQ (prompts, 0) << "a quit right after the save asks nothing";

    // The next connection finds the device's song in the library.
    reconnect (keptName);
    ASSERT_FALSE (HasFatalFailure());
    mivutest::pumpFor (1100);
    EXPECT_EQ (header().getSongNameWithOptionalModifiedIndicator(), keptName);
    EXPECT_FALSE (flags.isEditBufferModified());

    // A restart: a new manager over the same folder holds one song of it.
    juce::ValueTree restartedRoot ("Runtime");
    ObservedSongManager restarted;
    restarted.init ({}, restartedRoot, folder.getFullPathName());
    const auto restartedLibrary = restartedRoot.getChildWithName (SongLibrary::SongLibraryId);
    ASSERT_TRUE (restarted.waitForPasses (passMarker, 2));
    EXPECT_EQ (childNames (restartedLibrary), juce::StringArray { keptName });
    EXPECT_EQ (songFiles(), juce::StringArray { keptName + ".song" });
}
