#pragma once

#include "device/MivuProperties.h"
#include "gui/browsers/SongBrowserComponent.h"
#include "gui/browsers/SongBrowserEntryComponent.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongManager.h"
#include "tests/gui/DialogScreen.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace mivutest
{
    // The grid's tile of the song with that caption; null when none shows it.
    inline SongBrowserEntryComponent* songTileOf (const SongBrowserComponent& browser, const juce::String& name)
    {
        for (auto& tile : browser.getTiles())
            if (auto* song = dynamic_cast<SongBrowserEntryComponent*> (tile.get()))
                if (song->nameCaption == name)
                    return song;
        return nullptr;
    }

    // A song browser in a real window over a real song library: the song
    // manager watches a temp songs folder, the edit buffer's song is a
    // "SongEntry" under the run-time root that the test names by hand, and
    // the device is played through the device tree. Cards open in the
    // window's own dialog host.
    struct SongBrowserFixture : public testing::Test, public DialogScreen
    {
        SongBrowserFixture() : DialogScreen (975, 612) {}


        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory().wasOk());
            for (const auto& song : initialSongs())
                writeSong (song);

            library.init (trees.runtimeRoot, true);
            bufferSong.init (trees.runtimeRoot, true);
            bufferSong.setName ({});
            device.wrap (trees.device());
            bufferState.wrap (trees.runtimeRoot);

            songs.init (trees.persistentRoot, trees.runtimeRoot, folder.getFullPathName());
            const int expected = (int) initialSongs().size();
            ASSERT_TRUE (pumpUntil ([&] { return library.getValueTree().getNumChildren() == expected; }, 10000));

            host.addAndMakeVisible (browser, 0);
            browser.setBounds (0, 0, 975, 612);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
            ASSERT_TRUE (window.waitUntilShown());

            // The library re-sorts after its first load, which rebuilds the
            // grid: tiles are only taken once the grid shows that order.
            juce::StringArray sorted;
            for (const auto& song : initialSongs())
                sorted.add (song.name);
            sorted.sort (false);
            sorted.insert (0, "+");
            ASSERT_TRUE (pumpUntil ([&] { return tileNames() == sorted; }, 10000)) << tileNames().joinIntoString ("|");
        }

        void TearDown() override
        {
            host.dialogs.clear();
            pumpFor (50);
        }

        struct SongFile
        {
            juce::String name;
            juce::String tags = {};
            bool readOnly = false;
            juce::String artist = {};
        };

        // What the folder holds before the library starts.
        virtual std::vector<SongFile> initialSongs() const { return {}; }

        void writeSong (const SongFile& file)
        {
            SongEntry song;
            song.init ({}, true);
            song.setName (file.name);
            song.setTagList (file.tags);
            song.setArtist (file.artist);
            song.setDescription ("About " + file.name);
            song.setValue<float> (97.0f, SongEntry::TempoPropertyId, true);
            song.setValue<bool> (file.readOnly, SongEntry::ReadOnlyPropertyId, true);
            folder.getChildFile (file.name + SongManager::songFileExtension)
                .replaceWithText (song.getValueTree().createXml()->toString());
        }

        juce::ValueTree librarySong (const juce::String& name) const
        {
            return library.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, name);
        }

        bool hasFile (const juce::String& name) const
        {
            return folder.getChildFile (name + SongManager::songFileExtension).existsAsFile();
        }

        // The captions of the grid's tiles in order; "+" for the new-song tile.
        juce::StringArray tileNames() const
        {
            juce::StringArray names;
            for (auto& tile : browser.getTiles())
            {
                if (auto* song = dynamic_cast<SongBrowserEntryComponent*> (tile.get()))
                    names.add (song->nameCaption);
                else if (tile != nullptr)
                    names.add ("+");
            }
            return names;
        }

        SongBrowserEntryComponent* tileOf (const juce::String& name) const { return songTileOf (browser, name); }

        template <typename D>
        D* lastDialog() const
        {
            return host.dialogs.isEmpty() ? nullptr : dynamic_cast<D*> (host.dialogs.getLast());
        }

        void setConnected (bool connected)
        {
            device.setValue<int> (connected ? MivuProperties::connected : MivuProperties::disconnected,
                                  MivuProperties::ConnectionStatusPropertyId, true);
        }

        void setBufferModified (bool modified)
        {
            bufferState.setValue<bool> (modified, SongEditBufferInterface::EditBufferModifiedPropertyId, true);
        }

        bool overlayWanted() const
        {
            return (bool) trees.ui()[UiProperties::LoadingIndicatorVisible];
        }

        // Before the song manager, so the folder goes after its last writes.
        ScopedTempFolder temp { "mivu-song-browser" };
        juce::File data = temp.folder;
        juce::File folder = data.getChildFile (SongManager::SongsFolderName);
        TestTrees trees;
        SongLibrary library;
        SongEntry bufferSong;
        MivuProperties device;
        SongEditBufferInterface bufferState;
        SongManager songs;
        SongBrowserComponent browser;
    };
}
