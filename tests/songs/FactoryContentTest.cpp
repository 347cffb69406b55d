#include "BinaryData.h"
#include "content/ContentUuids.h"
#include "content/FactoryContent.h"
#include "content/ModifierEntry.h"
#include "content/MusicalNotes.h"
#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "content/PresetManager.h"
#include "content/TuningEntry.h"
#include "device/MivuMode.h"
#include "device/PatchParameterTables.h"
#include "songs/SongEntry.h"
#include "songs/SongLibraryInterface.h"
#include "songs/SongManager.h"
#include "tests/content/TuningLibraryFixture.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <functional>
#include <map>
#include <memory>

#include <unistd.h>

namespace
{
    const juce::String passMarker ("pass-marker.txt");

    struct ArchiveFile
    {
        juce::String path;
        juce::ValueTree tree;
        juce::String text;
    };

    std::vector<ArchiveFile> archiveFiles()
    {
        juce::MemoryInputStream input (BinaryData::mivu1_content_2221a27_zip, (size_t) BinaryData::mivu1_content_2221a27_zipSize, false);
        juce::ZipFile zip (input);
        std::vector<ArchiveFile> files;

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
            const auto text = stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
            const auto xml = juce::parseXML (text);
            files.push_back ({ zip.getEntry (i)->filename, xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(), text });
        }
        return files;
    }

    template <size_t N>
    juce::StringArray tableNames (const PatchParameter (&table)[N], std::initializer_list<const char*> extra)
    {
        juce::StringArray names;
        for (const auto& row : table)
            names.add (row.name);
        for (auto* name : extra)
            names.add (name);
        names.sort (false);
        return names;
    }

    juce::StringArray propertyNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());
        names.sort (false);
        return names;
    }

    // Every patch in the tree holds exactly its table's parameters.
    void expectPatchesFollowTheTables (const juce::ValueTree& tree, const juce::String& where)
    {
        const std::map<juce::String, juce::StringArray> expected {
            { "DrumPatch", tableNames (PatchParameterTables::drumPatch, { "index" }) },
            { "CymbalPatch", tableNames (PatchParameterTables::cymbalPatch, { "index" }) },
            { "ShakerPatch", tableNames (PatchParameterTables::shakerPatch, {}) },
            { "SynthPatch", tableNames (PatchParameterTables::synthPatch, { "mode" }) },
        };

        std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
        {
            if (const auto found = expected.find (node.getType().toString()); found != expected.end())
            {
                EXPECT_EQ (propertyNames (node), found->second) << where << " " << node.getType().toString();
                // The device takes every value as a whole number ("mode" names the part).
                for (int i = 0; i < node.getNumProperties(); ++i)
                {
                    if (node.getPropertyName (i).toString() == "mode")
                        continue;
                    const auto text = node[node.getPropertyName (i)].toString();
                    EXPECT_TRUE (text.isNotEmpty() && text.trimCharactersAtStart ("-").containsOnly ("0123456789"))
                        << where << " " << node.getPropertyName (i).toString() << "=" << text;
                }
            }
            for (const auto& child : node)
                visit (child);
        };
        visit (tree);
    }

    size_t base64Size (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getDataSize();
    }

    juce::MemoryBlock zipOf (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, std::strlen (text), true), 0, name, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    juce::Result extractFactoryContent (const juce::File& folder)
    {
        return FactoryContent::extract (BinaryData::mivu1_content_2221a27_zip, (size_t) BinaryData::mivu1_content_2221a27_zipSize, folder);
    }

    // Extracted content with both real managers watching it, the way
    // start-up has it.
    class FactoryContentTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            data = mivutest::makeUniqueTempFolder ("mivu-factory");
            ASSERT_TRUE (data.isDirectory());
            tuning.init (runtime, true);
            tuning.import (RuntimeWithTuningLibrary::builtInList());
        }

        void TearDown() override
        {
            stopManagers();
            data.deleteRecursively();
        }

        void startManagers()
        {
            ASSERT_TRUE (songsFolder().getChildFile (passMarker).replaceWithText ("counts passes"));
            for (const auto& mode : MivuMode::modeData)
                watchers[mode.name] = std::make_unique<FileWriteWatcher> (presetsFolder().getChildFile (mode.name));
            watchers["Songs"] = std::make_unique<FileWriteWatcher> (songsFolder());

            presets = std::make_unique<mivutest::ObservedFolderManager<PresetManager>>();
            presets->init ({}, runtime, presetsFolder().getFullPathName());
            songs = std::make_unique<mivutest::ObservedFolderManager<SongManager>>();
            songs->init ({}, runtime, songsFolder().getFullPathName());
        }

        void stopManagers()
        {
            songs.reset();
            presets.reset();
        }

        bool waitForPasses (int passes) { return songs->waitForPasses (passMarker, passes); }

        juce::File presetsFolder() const { return data.getChildFile ("Presets"); }
        juce::File songsFolder() const { return data.getChildFile ("Songs"); }
        juce::ValueTree presetLibrary() const { return runtime.getChildWithName (PresetLibrary::PresetLibraryId); }
        juce::ValueTree songLibrary() const { return runtime.getChildWithName ("SongLibrary"); }

        int librarySize() const
        {
            int count = songLibrary().getNumChildren();
            for (const auto& list : presetLibrary())
                count += list.getNumChildren();
            return count;
        }

        size_t writesSoFar()
        {
            size_t writes = 0;
            for (auto& [folder, watcher] : watchers)
                for (const auto& file : archiveFiles())
                    writes += watcher->writesOf (juce::File::createFileWithoutCheckingPath ("/" + file.path).getFileName()).size();
            return writes;
        }

        juce::File data;
        mivutest::TestTrees trees;
        juce::ValueTree runtime = trees.runtimeRoot;
        TuningLibrary tuning;
        std::map<juce::String, std::unique_ptr<FileWriteWatcher>> watchers;
        std::unique_ptr<mivutest::ObservedFolderManager<PresetManager>> presets;
        std::unique_ptr<mivutest::ObservedFolderManager<SongManager>> songs;
    };
}

TEST (FactoryContentArchive, EveryEntryIsAReadablePresetOrSongOfTheFactoryShape)
{
    const auto files = archiveFiles();
    ASSERT_FALSE (files.empty());
    juce::StringArray mivuPresets;
    int numSongs = 0;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.path);
        ASSERT_TRUE (file.tree.isValid());
        const auto parts = juce::StringArray::fromTokens (file.path, "/", {});
        const auto fileName = parts[parts.size() - 1];
        const auto name = fileName.upToLastOccurrenceOf (".", false, false);
        EXPECT_EQ (file.tree["name"].toString(), name);
        expectPatchesFollowTheTables (file.tree, file.path);

        if (parts.size() == 3 && parts[0] == "Presets")
        {
            EXPECT_GE ((int) MivuMode::getModeId (parts[1]), 0);
            EXPECT_NE ((int) MivuMode::getModeId (parts[1]), (int) MivuMode::mixer);
            EXPECT_TRUE (fileName.endsWith (".mivupreset"));
            EXPECT_EQ (file.tree.getType(), PresetEntry::PresetEntryId);
            EXPECT_EQ (file.tree["readyOnly"].toString(), "1");
            EXPECT_FALSE (file.tree.hasProperty ("readOnly"));
            EXPECT_TRUE (file.tree["description"].toString().isNotEmpty());
            EXPECT_TRUE (file.tree["tagList"].toString().startsWith ("#"));
            const auto uuid = file.tree["uuid"].toString();
            EXPECT_TRUE (uuid.length() == 32 && uuid.containsOnly ("0123456789abcdef")) << uuid;
            EXPECT_EQ (file.tree.getChild (file.tree.getNumChildren() - 1).getType(), TuningEntry::TuningId);
            EXPECT_EQ (file.tree.getChildWithName (TuningEntry::TuningId)["type"].toString(),
                       parts[1] == "Drums" ? "percussion" : "tonal");
            for (const auto& seeker : file.tree.getChildWithName ("SeekerList"))
                EXPECT_EQ (base64Size (seeker["seekerData"]), 28u);
            EXPECT_EQ (file.tree.getChildWithName ("PatternList").getNumChildren(), 12);
            EXPECT_EQ (base64Size (file.tree.getChildWithName ("BezierCurvesEntry")["bezierCurvesData"]), 256u);
            EXPECT_EQ (base64Size (file.tree.getChildWithName ("GestureCurveAssignmentsEntry")["curveAssignmentsData"]), 47u);
            EXPECT_EQ (base64Size (file.tree.getChildWithName ("EventCurveAssignmentsEntry")["curveAssignmentsData"]), 14u);
            for (const auto& modifier : file.tree.getChildWithName ("ModifierList"))
            {
                // A whole device record: the default's 176 bytes, or 177.
                const auto size = base64Size (modifier[ModifierEntry::ModifierDataPropertyId]);
                EXPECT_TRUE (size == 176u || size == 177u) << size;
            }
            EXPECT_FALSE (PresetEntry::updateStructure (file.tree.createCopy()));
            if (name == "Mivu")
                mivuPresets.add (parts[1]);
        }
        else
        {
            ASSERT_EQ (parts.size(), 2);
            EXPECT_EQ (parts[0], "Songs");
            EXPECT_TRUE (fileName.endsWith (".song"));
            EXPECT_TRUE (SongEntry::isReadOnly (file.tree));
            // Keys are stored under their flat names.
            EXPECT_TRUE (MusicalNotes::getNotes().contains (file.tree.getChildWithName (TuningEntry::TuningId)["key"].toString()));
            SongEntry::forEachMode (file.tree, [&] (juce::ValueTree mode)
            {
                EXPECT_TRUE (mode.hasProperty ("quantizationMode"));
                EXPECT_TRUE (juce::isPositiveAndNotGreaterThan ((int) mode["volume"], 255));
                EXPECT_TRUE (mode.getChildWithName ("LoopData").isValid());
                EXPECT_EQ (mode.getChildWithName ("PatternList").getNumChildren(), 12);
                EXPECT_TRUE (mode.getChildWithName ("SoundPreset")["name"].toString().isNotEmpty());
                return true;
            });
            EXPECT_FALSE (SongEntry::updateStructure (file.tree.createCopy()));
            ++numSongs;
        }
    }

    mivuPresets.sort (false);
    EXPECT_EQ (mivuPresets, (juce::StringArray { "Bass", "Chords", "Drums", "Lead" }));
    EXPECT_GE (numSongs, 1);
}

TEST (FactoryContentArchive, ExtractionFollowsItsRules)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock zip;
        bool ok;
        juce::StringArray expectedFiles;
    };
    const Case cases[] = {
        // The manifest records what was written.
        { "mac folders are skipped", zipOf ({ { "__MACOSX/x", "m" }, { "Songs/A.song", "<SongEntry/>" } }), true, { "Blocked", FactoryContent::manifestName, "Songs/A.song" } },
        { "finder files are skipped", zipOf ({ { "a/.DS_Store", "d" }, { "a/b.song", "<b/>" } }), true, { "Blocked", FactoryContent::manifestName, "a/b.song" } },
        { "an empty archive fails", zipOf ({}), false, { "Blocked" } },
        { "a failing entry stops the rest", zipOf ({ { "Songs/A.song", "<a/>" }, { "Blocked/x.song", "<x/>" }, { "Songs/C.song", "<c/>" } }), false, { "Blocked", FactoryContent::manifestName, "Songs/A.song" } },
        { "no entry reaches outside", zipOf ({ { "../outside.song", "<o/>" }, { "Songs/D.song", "<d/>" } }), false, { "Blocked" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto base = mivutest::makeUniqueTempFolder ("mivu-extract");
        const auto folder = base.getChildFile ("data");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("Blocked").replaceWithText ("a file where a folder belongs"));

        const auto result = FactoryContent::extract (c.zip.getData(), c.zip.getSize(), folder);
        EXPECT_EQ (result.wasOk(), c.ok) << result.getErrorMessage();
        if (juce::String (c.what) == "an empty archive fails")
            EXPECT_EQ (result.getErrorMessage(), "Content bundle is invalid");

        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            found.add (entry.getFile().getRelativePathFrom (folder));
        found.sort (false);
        EXPECT_EQ (found, c.expectedFiles) << found.joinIntoString (", ");
        EXPECT_FALSE (base.getChildFile ("outside.song").exists());
        base.deleteRecursively();
    }
}

TEST_F (FactoryContentTest, ExtractedContentJoinsBothLibrariesAsItIs)
{
    ASSERT_TRUE (extractFactoryContent (data).wasOk());
    startManagers();

    const auto numFiles = (int) archiveFiles().size();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySize() == numFiles; }, 10000)) << librarySize();
    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (writesSoFar(), 0u);

    for (const auto& mode : { "Drums", "Bass", "Chords", "Lead" })
        EXPECT_TRUE (presetLibrary().getChildWithProperty ("mode", mode).getChildWithProperty ("name", "Mivu").isValid()) << mode;

    for (const auto& song : songLibrary())
    {
        SCOPED_TRACE (song["name"].toString());
        EXPECT_TRUE (songsFolder().getChildFile (song["name"].toString() + ".song").existsAsFile());
        EXPECT_TRUE (SongEntry::isReadOnly (song));

        auto original = song.createCopy();
        auto copy = song.createCopy();
        SongEntry first, second;
        first.wrap (song);
        second.wrap (copy);
        EXPECT_TRUE (SongEntry::compareSongModeData (first, second, runtime, {}));
        original.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);
        auto now = song.createCopy();
        now.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);
        copy.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);
        EXPECT_TRUE (now.isEquivalentTo (original));
        EXPECT_TRUE (copy.isEquivalentTo (original));
    }

    // A new song over the factory presets is saved with their patches.
    SongLibraryInterface iface;
    iface.init (runtime);
    iface.newSong (nullptr, nullptr, nullptr);
    const auto newSongFile = songsFolder().getChildFile ("New Song.song");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return newSongFile.existsAsFile(); }, 10000));
    ASSERT_TRUE (waitForPasses (2));
    const auto saved = juce::ValueTree::fromXml (*juce::parseXML (newSongFile));
    const auto bassPreset = presetLibrary().getChildWithProperty ("mode", "Bass").getChildWithProperty ("name", "Mivu");
    EXPECT_TRUE (SongEntry::getModeChildVT (saved, "Bass").getChildWithName ("SoundPreset").getChild (0)
                     .isEquivalentTo (bassPreset.getChildWithName ("SoundPreset").getChild (0)));
    EXPECT_EQ (SongEntry::getModeChildVT (saved, "Drums").getChildWithName ("SoundPreset")["name"].toString(), "Mivu");
}

TEST_F (FactoryContentTest, AChangedFactoryFileComesBackAndTheEditIsKeptBesideIt)
{
    mivutest::LogCapture logger;
    ASSERT_TRUE (extractFactoryContent (data).wasOk());
    const auto factoryBass = presetsFolder().getChildFile ("Bass/Mivu.mivupreset").loadFileAsString();
    startManagers();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySize() == (int) archiveFiles().size(); }, 10000));

    auto bassMivu = presetLibrary().getChildWithProperty ("mode", "Bass").getChildWithProperty ("name", "Mivu");
    bassMivu.setProperty ("description", "My own bass", nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return presetsFolder().getChildFile ("Bass/Mivu.mivupreset").loadFileAsString().contains ("My own bass"); }, 10000));
    stopManagers();

    // A factory song changed by hand.
    const auto demo = songsFolder().getChildFile ("Mivu Demo.song");
    ASSERT_TRUE (demo.existsAsFile());
    ASSERT_TRUE (demo.replaceWithText (demo.loadFileAsString().replace ("tempo=\"110.0\"", "tempo=\"99.0\"")));

    ASSERT_TRUE (extractFactoryContent (data).wasOk());
    const auto kept = presetsFolder().getChildFile ("Bass/Mivu (1).mivupreset");
    EXPECT_TRUE (kept.loadFileAsString().contains ("My own bass"));
    EXPECT_EQ (presetsFolder().getChildFile ("Bass/Mivu.mivupreset").loadFileAsString(), factoryBass);
    EXPECT_TRUE (logger.waitFor ("Kept the changed factory file \"" + presetsFolder().getChildFile ("Bass/Mivu.mivupreset").getFullPathName()
                                 + "\" as \"" + kept.getFullPathName() + "\""));

    const auto keptSong = juce::ValueTree::fromXml (*juce::parseXML (songsFolder().getChildFile ("Mivu Demo (1).song")));
    EXPECT_DOUBLE_EQ ((double) keptSong["tempo"], 99.0);
    EXPECT_EQ (keptSong["readOnly"].toString(), "0");
    EXPECT_TRUE (SongEntry::isReadOnly (juce::ValueTree::fromXml (*juce::parseXML (demo))));

    // Nothing changed since: no further copy, no write.
    FileWriteWatcher bassWatcher (presetsFolder().getChildFile ("Bass")), songWatcher (songsFolder());
    ASSERT_TRUE (extractFactoryContent (data).wasOk());
    EXPECT_FALSE (presetsFolder().getChildFile ("Bass/Mivu (2).mivupreset").exists());
    EXPECT_FALSE (songsFolder().getChildFile ("Mivu Demo (2).song").exists());
    EXPECT_TRUE (bassWatcher.writesOf ("Mivu.mivupreset").empty());
    EXPECT_TRUE (songWatcher.writesOf ("Mivu Demo.song").empty());
}

namespace
{
    juce::String sha256Of (const juce::String& text)
    {
        return juce::SHA256 (text.toRawUTF8(), text.getNumBytesAsUTF8()).toHexString();
    }

    juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.toString();
    }

    juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            found.add (entry.getFile().getRelativePathFrom (folder));
        found.sort (false);
        return found;
    }

    // Two releases of the factory content: every file changed in the
    // second, one file added.
    struct Release
    {
        explicit Release (const char* version, bool withNewFile = false)
        {
            const juce::String v (version);
            files = {
                { "Presets/Bass/Deep.mivupreset", "<PresetEntry name=\"Deep\" readyOnly=\"1\" version=\"" + v + "\"/>" },
                { "Presets/Bass/Round.mivupreset", "<PresetEntry name=\"Round\" readyOnly=\"1\" version=\"" + v + "\"/>" },
                { "Songs/Demo.song", "<SongEntry name=\"Demo\" readOnly=\"1\" version=\"" + v + "\"/>" },
                { "Songs/Night.song", "<SongEntry name=\"Night\" readOnly=\"1\" version=\"" + v + "\"/>" },
            };
            if (withNewFile)
                files.push_back ({ "Presets/Lead/Bright.mivupreset", "<PresetEntry name=\"Bright\" readyOnly=\"1\"/>" });

            juce::ZipFile::Builder builder;
            for (const auto& [path, text] : files)
                builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, path, juce::Time());
            juce::MemoryOutputStream out;
            builder.writeToStream (out, nullptr);
            zip = out.getMemoryBlock();
        }

        juce::Result extractInto (const juce::File& folder) const
        {
            return FactoryContent::extract (zip.getData(), zip.getSize(), folder);
        }

        std::vector<std::pair<juce::String, juce::String>> files;
        juce::MemoryBlock zip;
    };
}

TEST (FactoryContentManifest, ANewReleaseReplacesUntouchedFilesAndKeepsOnlyTheEditedOnes)
{
    mivutest::LogCapture logger;
    const auto data = mivutest::makeUniqueTempFolder ("mivu-factory-manifest");
    const Release older ("1"), newer ("2", true);
    const auto manifest = data.getChildFile (FactoryContent::manifestName);

    ASSERT_TRUE (older.extractInto (data).wasOk());

    // The manifest holds what was written, line by line.
    juce::StringArray expectedLines;
    for (const auto& [path, text] : older.files)
        expectedLines.add (sha256Of (text) + "  " + path);
    auto lines = juce::StringArray::fromLines (manifest.loadFileAsString().trimEnd());
    lines.sort (false);
    expectedLines.sort (false);
    EXPECT_EQ (lines, expectedLines);

    // The user edits one preset and one song by hand.
    const auto round = data.getChildFile ("Presets/Bass/Round.mivupreset");
    const auto night = data.getChildFile ("Songs/Night.song");
    ASSERT_TRUE (round.replaceWithText ("<PresetEntry name=\"Round\" readyOnly=\"1\" version=\"1\" description=\"my round\"/>"));
    ASSERT_TRUE (night.replaceWithText ("<SongEntry name=\"Night\" readOnly=\"1\" version=\"1\" tempo=\"99.0\"/>"));

    ASSERT_TRUE (newer.extractInto (data).wasOk());

    // Every file is the new release's; the two edits live on beside them,
    // and nothing else was copied.
    for (const auto& [path, text] : newer.files)
        EXPECT_EQ (bytesOf (data.getChildFile (path)), text) << path;

    EXPECT_EQ (filesBelow (data), (juce::StringArray { FactoryContent::manifestName, "Presets/Bass/Deep.mivupreset",
                                                       "Presets/Bass/Round (1).mivupreset", "Presets/Bass/Round.mivupreset",
                                                       "Presets/Lead/Bright.mivupreset", "Songs/Demo.song",
                                                       "Songs/Night (1).song", "Songs/Night.song" }));
    EXPECT_TRUE (bytesOf (data.getChildFile ("Presets/Bass/Round (1).mivupreset")).contains ("my round"));
    const auto keptSong = juce::parseXML (data.getChildFile ("Songs/Night (1).song"));
    ASSERT_NE (keptSong, nullptr);
    EXPECT_EQ (keptSong->getStringAttribute ("tempo"), "99.0");
    EXPECT_EQ (keptSong->getStringAttribute ("readOnly"), "0");
    EXPECT_TRUE (logger.waitFor ("Replacing the factory file \"" + data.getChildFile ("Songs/Demo.song").getFullPathName()
                                 + "\" by its new version"));

    // The manifest now knows the new release, and a start with nothing new
    // writes nothing at all.
    lines = juce::StringArray::fromLines (manifest.loadFileAsString().trimEnd());
    EXPECT_EQ (lines.size(), (int) newer.files.size());
    for (const auto& [path, text] : newer.files)
        EXPECT_TRUE (lines.contains (sha256Of (text) + "  " + path)) << path;

    FileWriteWatcher dataWatcher (data), bassWatcher (data.getChildFile ("Presets/Bass")), songWatcher (data.getChildFile ("Songs"));
    ASSERT_TRUE (newer.extractInto (data).wasOk());
    EXPECT_TRUE (dataWatcher.writesOf (FactoryContent::manifestName).empty());
    for (const auto* name : { "Deep.mivupreset", "Round.mivupreset" })
        EXPECT_TRUE (bassWatcher.writesOf (name).empty()) << name;
    for (const auto* name : { "Demo.song", "Night.song" })
        EXPECT_TRUE (songWatcher.writesOf (name).empty()) << name;
    EXPECT_EQ (filesBelow (data).size(), 8);

    data.deleteRecursively();
}

TEST (FactoryContentManifest, WithoutAReadableManifestEveryChangedFileIsKept)
{
    // Nothing tells an older factory file from the user's edit then.
    struct Case { const char* name; std::function<bool (const juce::File&)> spoil; };
    const Case cases[] = {
        { "no manifest", [] (const juce::File& f) { return f.deleteFile(); } },
        { "not text", [] (const juce::File& f) { return f.replaceWithData ("\xff\xfe\xfd", 3); } },
        { "lines of another shape", [] (const juce::File& f)
          { return f.replaceWithText (f.loadFileAsString().replace ("  ", " ").toUpperCase()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto data = mivutest::makeUniqueTempFolder ("mivu-factory-manifest");
        const Release older ("1"), newer ("2");
        const auto manifest = data.getChildFile (FactoryContent::manifestName);

        ASSERT_TRUE (older.extractInto (data).wasOk());
        ASSERT_TRUE (c.spoil (manifest));
        ASSERT_TRUE (newer.extractInto (data).wasOk());

        for (const auto& [path, text] : newer.files)
        {
            const auto file = data.getChildFile (path);
            EXPECT_EQ (bytesOf (file), text) << path;
            EXPECT_TRUE (file.getSiblingFile (file.getFileNameWithoutExtension() + " (1)" + file.getFileExtension()).existsAsFile()) << path;
        }

        // Written anew for the next release.
        auto lines = juce::StringArray::fromLines (manifest.loadFileAsString().trimEnd());
        EXPECT_EQ (lines.size(), (int) newer.files.size());
        for (const auto& [path, text] : newer.files)
            EXPECT_TRUE (lines.contains (sha256Of (text) + "  " + path)) << path;

        data.deleteRecursively();
    }
}

TEST (FactoryContentManifest, FilesLargerThanALibraryFileAreKeptUnreadAndTheFactoryFilesWrittenAnew)
{
    // Sparse: no disk space used, and no memory either, as none is read.
    const auto data = mivutest::makeUniqueTempFolder ("mivu-factory-huge");
    const Release older ("1"), newer ("2");
    ASSERT_TRUE (older.extractInto (data).wasOk());
    const auto night = data.getChildFile ("Songs/Night.song");
    const auto manifest = data.getChildFile (FactoryContent::manifestName);
    const auto huge = (juce::int64) 4 << 30;
    for (const auto& file : { night, manifest })
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) huge), 0);

    ASSERT_TRUE (newer.extractInto (data).wasOk());

    // A manifest too large to read keeps every file that changed.
    const auto kept = data.getChildFile ("Songs/Night (1).song");
    EXPECT_EQ (kept.getSize(), huge);
    EXPECT_EQ (bytesOf (night), newer.files[3].second);
    EXPECT_LT (manifest.getSize(), 1000);

    data.deleteRecursively();
}

TEST_F (FactoryContentTest, DeletedFactoryFilesComeBackAsShipped)
{
    ASSERT_TRUE (extractFactoryContent (data).wasOk());
    const juce::StringArray removed { "Presets/Bass/Mivu.mivupreset", "Presets/Drums/Mivu.mivupreset", "Songs/Mivu Demo.song" };
    std::map<juce::String, juce::String> shipped;

    for (const auto& path : removed)
    {
        shipped[path] = bytesOf (data.getChildFile (path));
        ASSERT_TRUE (data.getChildFile (path).deleteFile());
    }

    const auto before = filesBelow (data);
    ASSERT_TRUE (extractFactoryContent (data).wasOk());

    for (const auto& path : removed)
        EXPECT_EQ (bytesOf (data.getChildFile (path)), shipped[path]) << path;

    auto expected = before;
    expected.addArray (removed);
    expected.sort (false);
    EXPECT_EQ (filesBelow (data), expected);
}
