#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "content/PresetManager.h"
#include "device/MivuSynthPatch.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
    using ObservedPresetManager = mivutest::ObservedFolderManager<PresetManager>;
    const juce::String passMarker ("pass-marker.txt");

    juce::ValueTree newPreset (const juce::String& name)
    {
        PresetEntry preset;
        preset.init ({}, true);
        preset.setValue<juce::String> (name, PresetEntry::NamePropertyId, true);
        return preset.getValueTree();
    }

    using mivutest::childNames;

    class PresetManagerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            data = mivutest::makeUniqueTempFolder ("mivu-preset-manager");
            ASSERT_TRUE (data.isDirectory());
            presets = data.getChildFile (PresetManager::PresetsFolderName);

            // The last folder of a pass holds the file that counts passes.
            ASSERT_TRUE (modeFolder ("Mixer").createDirectory().wasOk());
            ASSERT_TRUE (modeFolder ("Mixer").getChildFile (passMarker).replaceWithText ("counts passes"));
        }

        void TearDown() override
        {
            manager.reset();
            data.deleteRecursively();
        }

        // Writes are counted from here on.
        void start()
        {
            for (const auto* mode : { "Drums", "Bass" })
                if (modeFolder (mode).isDirectory())
                    watchers[mode] = std::make_unique<FileWriteWatcher> (modeFolder (mode));

            manager = std::make_unique<ObservedPresetManager>();
            manager->init (appTree, runtimeRoot, presets.getFullPathName());
        }

        juce::File modeFolder (const juce::String& mode) const { return presets.getChildFile (mode); }
        juce::File file (const juce::String& mode, const juce::String& name) const
        {
            return modeFolder (mode).getChildFile (name + PresetManager::presetFileExtension);
        }

        void writePresetFile (const juce::String& mode, const juce::String& fileName, const juce::ValueTree& preset)
        {
            ASSERT_TRUE (modeFolder (mode).createDirectory().wasOk());
            ASSERT_TRUE (modeFolder (mode).getChildFile (fileName).replaceWithText (preset.createXml()->toString()));
        }

        juce::ValueTree list (const juce::String& mode) const
        {
            return runtimeRoot.getChildWithName (PresetLibrary::PresetLibraryId).getChildWithProperty (PresetList::ModePropertyId, mode);
        }

        juce::ValueTree preset (const juce::String& mode, const juce::String& name) const
        {
            return list (mode).getChildWithProperty (PresetEntry::NamePropertyId, name);
        }

        juce::ValueTree readFile (const juce::String& mode, const juce::String& name) const
        {
            if (auto xml = juce::XmlDocument::parse (file (mode, name)))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        size_t writesOf (const juce::String& mode, const juce::String& name)
        {
            return watchers[mode]->writesOf (name + PresetManager::presetFileExtension).size();
        }

        bool waitForNames (const juce::String& mode, const juce::StringArray& expected)
        {
            return mivutest::pumpUntil ([&] { return childNames (list (mode)) == expected; }, 10000);
        }

        bool waitForPasses (int passes) { return manager->waitForPasses (passMarker, passes); }

        juce::StringArray presetFiles (const juce::String& mode) const
        {
            juce::StringArray names;
            for (const auto& found : juce::RangedDirectoryIterator (modeFolder (mode), false, "*", juce::File::findFiles))
                if (found.getFile().getFileName() != passMarker)
                    names.add (found.getFile().getFileName());
            names.sort (false);
            return names;
        }

        juce::File data, presets;
        juce::ValueTree appTree { "MivuApp" }, runtimeRoot { "Runtime" };
        std::map<juce::String, std::unique_ptr<FileWriteWatcher>> watchers;
        std::unique_ptr<ObservedPresetManager> manager;
    };
}

TEST_F (PresetManagerTest, FilesOfEachModeFolderJoinThatModesListInCodePointOrder)
{
    writePresetFile ("Bass", "Fat Bass.MIVUPRESET", newPreset ("Fat Bass"));
    writePresetFile ("Bass", "b.mivupreset", newPreset ("b"));
    writePresetFile ("Bass", "B.mivupreset", newPreset ("B"));
    writePresetFile ("Bass", "a.mivupreset", newPreset ("a"));
    writePresetFile ("Drums", "Kick.mivupreset", newPreset ("Stored Under Another Name"));
    const auto longName = juce::String::repeatedString ("L", 70);
    writePresetFile ("Lead", longName + ".mivupreset", newPreset (longName));
    ASSERT_TRUE (presets.getChildFile ("Loose.mivupreset").replaceWithText (newPreset ("Loose").createXml()->toString()));

    start();
    ASSERT_TRUE (waitForNames ("Bass", { "B", "Fat Bass", "a", "b" })) << childNames (list ("Bass")).joinIntoString (", ");
    ASSERT_TRUE (waitForNames ("Drums", { "Kick" }));
    ASSERT_TRUE (waitForNames ("Lead", { longName.substring (0, 62) }));
    ASSERT_TRUE (waitForPasses (2));

    EXPECT_EQ (runtimeRoot.getChildWithName (PresetLibrary::PresetLibraryId)[PresetLibrary::LocationPropertyId].toString(),
               presets.getFullPathName());
    EXPECT_TRUE (childNames (list ("Chords")).isEmpty());
    EXPECT_TRUE (modeFolder ("Chords").isDirectory());
    EXPECT_TRUE (file ("Lead", longName.substring (0, 62)).existsAsFile());
    EXPECT_EQ (readFile ("Drums", "Kick")[PresetEntry::NamePropertyId].toString(), "Kick");
    EXPECT_EQ (writesOf ("Drums", "Kick"), 1u);
    EXPECT_EQ (writesOf ("Bass", "a"), 0u);

    for (const auto& mode : MivuMode::modeData)
        EXPECT_FALSE (preset (mode.name, "Loose").isValid()) << mode.name;
}

TEST_F (PresetManagerTest, WhatAPresetFileHoldsIsSavedAndNothingElse)
{
    writePresetFile ("Bass", "Warm.mivupreset", newPreset ("Warm"));
    start();
    ASSERT_TRUE (waitForNames ("Bass", { "Warm" }));
    auto warm = preset ("Bass", "Warm");

    struct Case { const char* name; std::function<void()> change; bool saves; };
    const Case cases[] = {
        { "description", [&] { warm.setProperty (PresetEntry::DescriptionPropertyId, "Round and low", nullptr); }, true },
        { "sound parameter", [&] { warm.getChildWithName (PresetEntry::SoundPresetChildId).setProperty ("name", "X", nullptr); }, false },
        { "modifier added", [&] { warm.getChildWithName (ModifierList::ModifierListId).appendChild (ModifierEntry::create(), nullptr); }, true },
        { "child of the root", [&] { warm.appendChild (juce::ValueTree ("Extra"), nullptr); }, false },
        { "modifier removed", [&] { warm.getChildWithName (ModifierList::ModifierListId).removeChild (0, nullptr); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = writesOf ("Bass", "Warm");
        c.change();
        ASSERT_TRUE (waitForPasses (2));
        EXPECT_EQ (writesOf ("Bass", "Warm"), before + (c.saves ? 1 : 0));
    }

    const auto saved = readFile ("Bass", "Warm");
    EXPECT_EQ (saved[PresetEntry::DescriptionPropertyId].toString(), "Round and low");
    EXPECT_EQ (saved.getChildWithName (ModifierList::ModifierListId).getNumChildren(), 0);
    EXPECT_FALSE (saved.hasProperty (DirectoryContentMonitor::CacheUuidPropertyId));
}

TEST_F (PresetManagerTest, RenamesDuplicatesAndRemovalsReachTheModeFolder)
{
    writePresetFile ("Bass", "Sub.mivupreset", newPreset ("Sub"));
    writePresetFile ("Drums", "Snare.mivupreset", newPreset ("Snare"));
    writePresetFile ("Drums", "Kick.mivupreset", newPreset ("Kick"));
    start();
    ASSERT_TRUE (waitForNames ("Bass", { "Sub" }));
    ASSERT_TRUE (waitForNames ("Drums", { "Kick", "Snare" }));

    // Out of order by hand, once the sorts of the first pass are done: only
    // the renamed preset's list is sorted again.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! manager->isTimerRunning(); }, 10000));
    list ("Drums").moveChild (0, 1, nullptr);
    list ("Bass").appendChild (newPreset ("Zap"), nullptr);
    ASSERT_TRUE (waitForNames ("Bass", { "Sub", "Zap" }));
    preset ("Bass", "Zap").setProperty (PresetEntry::NamePropertyId, "Warm", nullptr);
    ASSERT_TRUE (waitForNames ("Bass", { "Sub", "Warm" }));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return presetFiles ("Bass") == juce::StringArray { "Sub.mivupreset", "Warm.mivupreset" }; }, 10000));
    EXPECT_EQ (childNames (list ("Drums")), (juce::StringArray { "Snare", "Kick" }));

    // A duplicate made from the tree itself still gets a file of its own.
    auto copy = preset ("Bass", "Sub").createCopy();
    copy.setProperty (PresetEntry::NamePropertyId, "Sub Copy", nullptr);
    copy.setProperty (PresetEntry::DescriptionPropertyId, "the copy", nullptr);
    list ("Bass").appendChild (copy, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return file ("Bass", "Sub Copy").existsAsFile(); }, 10000));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_EQ (readFile ("Bass", "Sub")[PresetEntry::DescriptionPropertyId].toString(), "");
    copy.setProperty (PresetEntry::DescriptionPropertyId, "changed copy", nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return readFile ("Bass", "Sub Copy")[PresetEntry::DescriptionPropertyId].toString() == "changed copy"; }, 10000));
    EXPECT_EQ (readFile ("Bass", "Sub")[PresetEntry::DescriptionPropertyId].toString(), "");

    list ("Bass").removeChild (preset ("Bass", "Sub"), nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! file ("Bass", "Sub").exists(); }, 10000));

    ASSERT_TRUE (file ("Drums", "Kick").deleteFile());
    ASSERT_TRUE (waitForNames ("Drums", { "Snare" }));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_EQ (presetFiles ("Drums"), juce::StringArray { "Snare.mivupreset" });
    EXPECT_EQ (presetFiles ("Bass"), (juce::StringArray { "Sub Copy.mivupreset", "Warm.mivupreset" }));
}

TEST_F (PresetManagerTest, ARenameIsRefusedOnlyForANameTakenInTheSameList)
{
    mivutest::LogCapture logger;
    writePresetFile ("Bass", "A.mivupreset", newPreset ("A"));
    writePresetFile ("Bass", "B.mivupreset", newPreset ("B"));
    writePresetFile ("Drums", "Kick.mivupreset", newPreset ("Kick"));
    start();
    ASSERT_TRUE (waitForNames ("Bass", { "A", "B" }));
    ASSERT_TRUE (waitForNames ("Drums", { "Kick" }));

    preset ("Bass", "A").setProperty (PresetEntry::NamePropertyId, "B", nullptr);
    EXPECT_EQ (childNames (list ("Bass")), (juce::StringArray { "A", "B" }));
    EXPECT_TRUE (logger.waitFor ("Refused to rename \"A\" to \"B\": another entry has that name"));

    preset ("Bass", "A").setProperty (PresetEntry::NamePropertyId, "Kick", nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return presetFiles ("Bass") == juce::StringArray { "B.mivupreset", "Kick.mivupreset" }; }, 10000));
    EXPECT_EQ (presetFiles ("Drums"), juce::StringArray { "Kick.mivupreset" });
}

TEST_F (PresetManagerTest, AnUnusableFirstFolderMeansNothingIsRead)
{
    mivutest::LogCapture logger;
    ASSERT_TRUE (presets.createDirectory().wasOk());
    ASSERT_TRUE (modeFolder ("Drums").replaceWithText ("a file where the folder belongs"));
    writePresetFile ("Bass", "Sub.mivupreset", newPreset ("Sub"));

    start();
    EXPECT_TRUE (logger.waitFor ("ERROR - Unable to access directory: " + modeFolder ("Drums").getFullPathName()));
    mivutest::pumpFor (1500);
    EXPECT_TRUE (childNames (list ("Bass")).isEmpty());
    EXPECT_EQ (manager->looksAt ("Sub.mivupreset"), 0);
    EXPECT_FALSE (modeFolder ("Chords").exists());
}

TEST_F (PresetManagerTest, AFileWithoutAPresetIsKeptAside)
{
    writePresetFile ("Lead", "Empty.mivupreset", juce::ValueTree ("SongEntry"));
    ASSERT_TRUE (file ("Lead", "Empty").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1.0)));
    juce::ValueTree wrapped ("Document");
    wrapped.appendChild (newPreset ("Inner"), nullptr);
    writePresetFile ("Lead", "Wrapped.mivupreset", wrapped);

    start();
    ASSERT_TRUE (waitForNames ("Lead", { "Wrapped" }));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return modeFolder ("Lead").getChildFile ("Empty.mivupreset.corrupt").existsAsFile(); }, 10000));
    EXPECT_TRUE (preset ("Lead", "Wrapped")[DirectoryContentMonitor::CacheUuidPropertyId].toString().isNotEmpty());
    EXPECT_FALSE (preset ("Lead", "Wrapped").getParent().getParent().hasType ("Document"));
}

TEST_F (PresetManagerTest, HooksRunOnTheMonitorThreadAndListenersOnTheMessageThread)
{
    writePresetFile ("Chords", "Pad.mivupreset", newPreset ("Pad"));
    writePresetFile ("Chords", "Gone.mivupreset", newPreset ("Gone"));
    start();
    ASSERT_TRUE (waitForNames ("Chords", { "Gone", "Pad" }));
    ASSERT_TRUE (file ("Chords", "Gone").deleteFile());
    ASSERT_TRUE (waitForNames ("Chords", { "Pad" }));
    preset ("Chords", "Pad").setProperty (PresetEntry::DescriptionPropertyId, "soft", nullptr);
    ASSERT_TRUE (waitForPasses (1));

    EXPECT_EQ (manager->hookThreadNames(), (std::set<juce::String> { "DirectoryContentMonitor-PresetManager" }));
    EXPECT_GT (manager->listenerCalls(), 0);
    EXPECT_EQ (manager->listenerCallsOffTheMessageThread(), 0);
}
