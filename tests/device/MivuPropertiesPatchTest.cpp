#include "device/MivuProperties.h"
#include "device/PatchChecksum.h"
#include "tests/device/CallbackRecorder.h"
#include "tests/device/TreeEventLog.h"

#include <gtest/gtest.h>

namespace
{
    // Bit by bit, straight from the definition: reflected polynomial
    // 0xEDB88320, initial value 0, no final inversion.
    juce::uint32 referenceCrc (const juce::MemoryBlock& bytes)
    {
        juce::uint32 crc = 0;
        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            crc ^= (juce::uint8) bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        return crc;
    }

    juce::uint32 referenceCrcOfTree (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        return referenceCrc (stream.getMemoryBlock());
    }

    // A preset as the preset library holds it: the patch is the first child
    // of its "SoundPreset", whose parent carries the preset's name.
    juce::ValueTree presetHolding (juce::ValueTree patch, const juce::String& name)
    {
        juce::ValueTree preset ("PresetEntry");
        preset.setProperty ("name", name, nullptr);
        juce::ValueTree sound ("SoundPreset");
        sound.setProperty ("name", "", nullptr);
        sound.appendChild (patch, nullptr);
        preset.appendChild (sound, nullptr);
        return preset;
    }

    juce::ValueTree synthPatch (const juce::String& mode, int octave)
    {
        MivuSynthPatch made;
        made.init ({}, true);
        auto patch = made.getValueTree();
        patch.setProperty ("mode", mode, nullptr);
        patch.setProperty ("octave", octave, nullptr);
        patch.setProperty ("filterCutoff", 300, nullptr);
        return patch;
    }

    juce::ValueTree kitPatch (int level)
    {
        MivuKitPatch made;
        made.init ({}, true);
        for (auto child : made.getValueTree())
            child.setProperty ("level", level, nullptr);
        return made.getValueTree();
    }

    struct SetPatch : ::testing::Test
    {
        SetPatch()
        {
            engine.init (runtimeRoot, true);
            mivu = engine.getValueTree();
            recordEveryCallback (engine, engineLog);
            engine.startListening();
            library.wrap (mivu);
        }

        std::vector<juce::uint32> crcs() const { return engine.getPresetCrcs(); }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties engine, library;
        juce::ValueTree mivu;
        std::vector<std::string> engineLog;
    };
}

TEST (PatchChecksum, CheckValuesOfThisVariant)
{
    const std::pair<const char*, juce::uint32> checks[] = {
        { "123456789", 0x2DFD2D88u }, { "abc", 0xCA6598D0u }, { "", 0u },
    };
    for (const auto& [text, expected] : checks)
        EXPECT_EQ (PatchChecksum::calculate (text, std::strlen (text)), expected) << text;

    juce::MemoryBlock random (4096);
    juce::Random rng (1234);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) rng.nextInt (256);
    EXPECT_EQ (PatchChecksum::calculate (random.getData(), random.getSize()), referenceCrc (random));
}

TEST_F (SetPatch, SynthPatchCopiesThenCommandsThenNamesThenRecords)
{
    engine.setPresetCrcs ({ 11, 22, 33, 44 });
    mivu.setProperty ("updateCommand", 2, nullptr);
    auto patch = synthPatch ("Chords", 5);
    const auto holder = presetHolding (patch, "Glass Keys");
    const auto expectedCrc = referenceCrcOfTree (patch);

    TreeEventLog events (mivu);
    library.setPatch (patch);

    const auto heard = events.propertyEvents();
    ASSERT_EQ (heard.size(), MivuSynthPatch::numParameters + 3);
    for (size_t i = 0; i < MivuSynthPatch::numParameters; ++i)
        EXPECT_EQ (heard[i], "SynthPatch." + std::string (PatchParameterTables::synthPatch[i].name));
    EXPECT_EQ (heard[MivuSynthPatch::numParameters], "Mivu.updateCommand") << "heard although it was 2 already";
    EXPECT_EQ (heard[MivuSynthPatch::numParameters + 1], "modePresetName.name");
    EXPECT_EQ (heard[MivuSynthPatch::numParameters + 2], "Mivu.presetCrcs");

    const auto chords = engine.synthPatch2.getValueTree();
    EXPECT_EQ (chords.getProperty ("octave"), juce::var (5));
    EXPECT_EQ (chords.getProperty ("filterCutoff"), juce::var (44));
    EXPECT_EQ (chords.getProperty ("mode").toString(), "Chords");
    EXPECT_EQ ((int) engine.synthPatch1.getValueTree().getProperty ("octave"), 0);

    EXPECT_EQ (engine.getPresetName (MivuMode::chords), "Glass Keys");
    EXPECT_EQ (crcs(), (std::vector<juce::uint32> { 11, 22, expectedCrc, 44 }));

    // What the engine's callbacks saw, in the same order.
    const std::vector<std::string> tail (engineLog.end() - 3, engineLog.end());
    EXPECT_EQ (tail, (std::vector<std::string> { "onUpdateCommand(2)", "onPresetNameChange(2|Glass Keys)",
                                                 "onPresetCrcsChange([11,22," + std::to_string (expectedCrc) + ",44])" }));
}

TEST_F (SetPatch, TheSameKitTwicePushesTwiceAndRecordsOnce)
{
    auto patch = kitPatch (300);
    const auto holder = presetHolding (patch, "Big Room");
    const auto expectedCrc = referenceCrcOfTree (patch);

    MivuKitPatch engineKit;
    engineKit.wrap (engine.kitPatch.getValueTree());
    int levelCalls = 0;
    engineKit.drumPatches[3].onLevelChange = [&levelCalls] (juce::uint8 v) { EXPECT_EQ (v, 44); ++levelCalls; };
    engineKit.drumPatches[3].startListening();

    library.setPatch (patch);
    library.setPatch (patch);

    auto count = [this] (const std::string& line) { return std::count (engineLog.begin(), engineLog.end(), line); };
    EXPECT_EQ (count ("onUpdateCommand(0)"), 2);
    EXPECT_EQ (count ("onPresetNameChange(0|Big Room)"), 1);
    EXPECT_EQ (levelCalls, 2) << "the forced copy reaches listeners of unchanged values";
    EXPECT_EQ (crcs()[0], expectedCrc);
    EXPECT_EQ (std::count_if (engineLog.begin(), engineLog.end(), [] (auto& l) { return l.rfind ("onPresetCrcsChange", 0) == 0; }), 1);
    EXPECT_EQ ((int) engine.kitPatch.cymbalPatches[2].getValueTree().getProperty ("level"), 44);
    EXPECT_EQ (engine.getPresetName (MivuMode::drums), "Big Room");
}

TEST_F (SetPatch, MixerWritesEveryValueAndCommandFourButNoNameOrChecksum)
{
    engine.setPresetCrcs ({ 7, 8, 9, 10 });
    engine.setPresetName (MivuMode::drums, "Kit Name");

    MivuMixerPatch made;
    made.init ({}, true);
    auto patch = made.getValueTree();
    patch.setProperty ("drumsLevel", 300, nullptr);
    const auto holder = presetHolding (patch, "Mix Preset");

    TreeEventLog events (mivu);
    library.setPatch (patch);

    const auto heard = events.propertyEvents();
    ASSERT_EQ (heard.size(), MivuMixerPatch::numParameters + 1) << "all 25 written, changed or not";
    EXPECT_EQ (heard.front(), "MixerPatch.part1MixLevel");
    EXPECT_EQ (heard[MivuMixerPatch::numParameters - 1], "MixerPatch.reverbLevel");
    EXPECT_EQ (heard.back(), "Mivu.updateCommand");
    EXPECT_EQ (engine.mixerPatch.getValueTree().getProperty ("drumsLevel"), juce::var (44));
    EXPECT_TRUE (engine.mixerPatch.getOnlyNotifyOnChange());

    EXPECT_EQ (crcs(), (std::vector<juce::uint32> { 7, 8, 9, 10 }));
    EXPECT_EQ (engine.getPresetName (MivuMode::drums), "Kit Name");
}

TEST_F (SetPatch, SynthModesOutsideThePartsAndUnknownTrees)
{
    engine.setPresetCrcs ({ 1, 2, 3, 4 });
    struct Case
    {
        const char* what;
        juce::ValueTree patch;
        std::vector<std::string> expectedCallbacks;
    };

    juce::ValueTree noMode = synthPatch ("", 9);
    noMode.removeProperty ("mode", nullptr);

    const Case cases[] = {
        { "synth naming Mixer", synthPatch ("Mixer", 9), { "onUpdateCommand(4)" } },
        { "synth naming Drums", synthPatch ("Drums", 9),
          { "onUpdateCommand(0)", "onPresetNameChange(0|synth naming Drums)", "onPresetCrcsChange" } },
        { "synth without mode", noMode, {} },
        { "synth naming lead", synthPatch ("lead", 9), {} },
        { "another tree", juce::ValueTree ("TuningEntry"), {} },
        { "invalid tree", juce::ValueTree(), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engineLog.clear();
        engine.setPresetCrcs ({ 1, 2, 3, 4 });
        auto patch = c.patch;
        juce::ValueTree holder;
        if (patch.isValid())
            holder = presetHolding (patch, c.what);

        library.setPatch (patch);

        std::vector<std::string> heard;
        for (const auto& line : engineLog)
            heard.push_back (line.rfind ("onPresetCrcsChange", 0) == 0 ? "onPresetCrcsChange" : line);
        EXPECT_EQ (heard, c.expectedCallbacks);

        // No synth patch of a part was touched.
        for (auto* member : { &engine.synthPatch1, &engine.synthPatch2, &engine.synthPatch3 })
            EXPECT_EQ ((int) member->getValueTree().getProperty ("octave"), 0);
    }

}

TEST_F (SetPatch, AChecksumSlotOutsideTheListChangesNothing)
{
    mivu.setProperty ("presetCrcs", "5", nullptr);
    auto patch = synthPatch ("Lead", 3);
    const auto holder = presetHolding (patch, "Solo");

    library.setPatch (patch);
    EXPECT_EQ (mivu.getProperty ("presetCrcs").toString(), "5");
    EXPECT_EQ ((int) engine.synthPatch3.getValueTree().getProperty ("octave"), 3);
    EXPECT_EQ (engine.getPresetName (MivuMode::lead), "Solo");

    mivu.setProperty ("presetCrcs", "", nullptr);
    library.setPatch (kitPatch (1));
    EXPECT_EQ (mivu.getProperty ("presetCrcs").toString(), "");
}

TEST_F (SetPatch, PresetNameComesFromThePresetOrTheSongPartsSoundPreset)
{
    // A song part: SongEntry > Mode (the part's name) > SoundPreset (the
    // preset's name) > patch.
    juce::ValueTree song ("SongEntry");
    song.setProperty ("name", "Song Name", nullptr);
    juce::ValueTree bassMode ("Mode");
    bassMode.setProperty ("name", "Bass", nullptr);
    juce::ValueTree sound ("SoundPreset");
    sound.setProperty ("name", "Warm Sub", nullptr);
    auto songPatch = synthPatch ("Bass", 2);
    sound.appendChild (songPatch, nullptr);
    bassMode.appendChild (sound, nullptr);
    song.appendChild (bassMode, nullptr);

    library.setPatch (songPatch);
    EXPECT_EQ (engine.getPresetName (MivuMode::bass), "Warm Sub");

    // A loaded song file holds its values as text; the kit of its Drums part.
    juce::ValueTree drumsMode ("Mode");
    drumsMode.setProperty ("name", "Drums", nullptr);
    juce::ValueTree drumsSound ("SoundPreset");
    drumsSound.setProperty ("name", "", nullptr);
    drumsSound.appendChild (kitPatch (12), nullptr);
    drumsMode.appendChild (drumsSound, nullptr);
    song.appendChild (drumsMode, nullptr);
    engine.setPresetName (MivuMode::drums, "Old Kit");

    const auto loaded = juce::ValueTree::fromXml (song.toXmlString());
    const auto loadedKit = loaded.getChild (1).getChild (0).getChild (0);
    ASSERT_TRUE (loadedKit.hasType ("KitPatch"));
    library.setPatch (loadedKit);
    EXPECT_EQ (engine.getPresetName (MivuMode::drums), "") << "a new song part came from no preset";
    EXPECT_EQ ((int) engine.kitPatch.drumPatches[0].getValueTree().getProperty ("level"), 12);
    EXPECT_EQ (crcs()[0], referenceCrcOfTree (loadedKit));

    // A preset: the grandparent's name.
    auto presetPatch = synthPatch ("Bass", 4);
    const auto presetHolder = presetHolding (presetPatch, "Preset Name");
    library.setPatch (presetPatch);
    EXPECT_EQ (engine.getPresetName (MivuMode::bass), "Preset Name");

    // No grandparent, or one without a name: names stay.
    auto loose = synthPatch ("Bass", 6);
    library.setPatch (loose);
    juce::ValueTree holder ("Holder");
    juce::ValueTree middle ("SoundPreset");
    middle.setProperty ("name", "ignored", nullptr);
    auto nested = synthPatch ("Bass", 7);
    middle.appendChild (nested, nullptr);
    holder.appendChild (middle, nullptr);
    library.setPatch (nested);
    EXPECT_EQ (engine.getPresetName (MivuMode::bass), "Preset Name");
    EXPECT_EQ ((int) engine.synthPatch1.getValueTree().getProperty ("octave"), 7);
}

TEST_F (SetPatch, ChecksumIsOverThePatchAsPassed)
{
    auto patch = synthPatch ("Lead", 8);
    const auto holder = presetHolding (patch, "P");
    const auto before = referenceCrcOfTree (patch);

    library.setPatch (patch);
    EXPECT_EQ (crcs()[3], before);
    EXPECT_NE (referenceCrcOfTree (engine.synthPatch3.getValueTree()), before) << "the live patch holds the low bytes";
    EXPECT_EQ (PatchChecksum::ofTree (patch), before);
}
