#include "content/BezierCurvesEntry.h"
#include "content/ContentUuids.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/PresetLibrary.h"
#include "content/PresetLibraryInterface.h"
#include "content/PresetList.h"
#include "content/SeekerEntry.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuKitPatch.h"
#include "device/MivuProperties.h"
#include "device/MivuSynthPatch.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TreeChangeRecorder.h"

#include <gtest/gtest.h>

namespace
{
    juce::String blob (size_t size, int seed)
    {
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) (seed + (int) i);
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    juce::ValueTree modifier (const juce::String& modifierUuid, const juce::String& data)
    {
        auto entry = ModifierEntry::create();
        entry.setProperty (ModifierEntry::ModifierUuidPropertyId, modifierUuid, nullptr);
        entry.setProperty (ModifierEntry::ModifierDataPropertyId, data, nullptr);
        return entry;
    }

    juce::ValueTree patchFor (MivuMode::ModeId mode)
    {
        if (mode == MivuMode::drums)
        {
            MivuKitPatch kit;
            kit.init ({}, true);
            return kit.getValueTree();
        }

        MivuSynthPatch synth;
        synth.init ({}, true);
        synth.getValueTree().setProperty (MivuSynthPatch::ModePropertyId, MivuMode::getModeName (mode), nullptr);
        return synth.getValueTree();
    }

    // A preset as its file holds it: two active modifiers around an inactive
    // one, one seeker, its own curve blobs.
    juce::ValueTree makePreset (MivuMode::ModeId mode, const juce::String& name)
    {
        juce::ValueTree preset ("PresetEntry");
        preset.setProperty ("name", name, nullptr);

        juce::ValueTree sound ("SoundPreset");
        sound.setProperty ("name", "", nullptr);
        sound.appendChild (patchFor (mode), nullptr);
        preset.appendChild (sound, nullptr);

        auto modifiers = ModifierList::create();
        modifiers.appendChild (modifier (ChordModifierUuid, "M1"), nullptr);
        modifiers.appendChild (modifier (NoneModifierUuid, "M0"), nullptr);
        modifiers.appendChild (modifier ({}, "M2"), nullptr);
        preset.appendChild (modifiers, nullptr);

        auto seekers = SeekerList::create();
        auto seeker = SeekerEntry::create();
        seeker.setProperty (SeekerEntry::SeekerDataPropertyId, "S1", nullptr);
        seekers.appendChild (seeker, nullptr);
        preset.appendChild (seekers, nullptr);

        preset.appendChild (BezierCurvesEntry::create ("c", blob (256, 1)), nullptr);
        preset.appendChild (GestureCurveAssignmentsEntry::create ("g", blob (47, 2)), nullptr);
        preset.appendChild (EventCurveAssignmentsEntry::create ("e", blob (14, 3)), nullptr);
        preset.appendChild (TuningEntry::create (mode == MivuMode::drums ? TuningEntry::PercussionTypeString
                                                                          : TuningEntry::TonalTypeString), nullptr);
        return preset;
    }

    std::string lower (const juce::String& s) { return s.toLowerCase().toStdString(); }

    const std::set<juce::String> patchTypes { "KitPatch", "SynthPatch", "MixerPatch" };

    // The checksum's value belongs to the patch model; only its place here.
    std::vector<std::string> withoutChecksumValue (std::vector<std::string> lines)
    {
        for (auto& line : lines)
            if (line.rfind ("Mivu.presetCrcs=", 0) == 0)
                line = "Mivu.presetCrcs=*";
        return lines;
    }

    struct LoadFixture : ::testing::Test
    {
        LoadFixture()
        {
            device.init (runtimeRoot, true);
        }

        juce::ValueTree deviceTree() { return device.getValueTree(); }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties device;
    };
}

TEST_F (LoadFixture, NewLibraryHasOneEmptyListPerModeInTableOrder)
{
    PresetLibrary library;
    library.init (runtimeRoot, true);

    const auto tree = runtimeRoot.getChildWithName ("PresetLibrary");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree["location"].toString(), "");
    ASSERT_EQ (tree.getNumChildren(), 5);
    const char* modes[] = { "Drums", "Bass", "Chords", "Lead", "Mixer" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (tree.getChild (i).getType().toString(), "PresetList");
        EXPECT_EQ (tree.getChild (i)["mode"].toString(), modes[i]);
        EXPECT_EQ (tree.getChild (i).getNumChildren(), 0);
    }
}

TEST_F (LoadFixture, LibraryAndListsForwardOnlyTheirOwnChanges)
{
    PresetLibrary library;
    library.init (runtimeRoot, true);
    library.startListening();
    PresetList bass;
    bass.wrap (library.getValueTree().getChild (1));
    bass.startListening();

    std::vector<std::string> heard;
    library.onLocationChange = [&] (juce::String s) { heard.push_back ("location " + s.toStdString()); };
    library.onChildAdded = [&] (juce::ValueTree) { heard.push_back ("library added"); };
    bass.onModeChange = [&] (juce::String s) { heard.push_back ("mode " + s.toStdString()); };
    bass.onChildAdded = [&] (juce::ValueTree c) { heard.push_back ("bass added " + c["name"].toString().toStdString()); };
    bass.onChildRemoved = [&] (juce::ValueTree c) { heard.push_back ("bass removed " + c["name"].toString().toStdString()); };
    bass.onChildOrderChanged = [&] (int a, int b) { heard.push_back ("bass moved " + std::to_string (a) + ">" + std::to_string (b)); };

    library.getValueTree().setProperty ("location", "/presets", nullptr);
    auto list = bass.getValueTree();
    list.appendChild (makePreset (MivuMode::bass, "B"), nullptr);
    list.appendChild (makePreset (MivuMode::bass, "A"), nullptr);
    list.moveChild (1, 0, nullptr);
    // Deeper changes are not the list's: a patch's "mode", a preset's child.
    list.getChild (0).getChild (0).getChild (0).setProperty ("mode", "Lead", nullptr);
    list.getChild (0).appendChild (juce::ValueTree ("Extra"), nullptr);
    list.removeChild (1, nullptr);
    list.setProperty ("mode", "Bass2", nullptr);

    EXPECT_EQ (heard, (std::vector<std::string> { "location /presets", "bass added B", "bass added A", "bass moved 1>0",
                                                  "bass removed B", "mode Bass2" }));
}

TEST_F (LoadFixture, EachModeHearsTheWritesInTheirOrder)
{
    // The triggers are shared by the modes: each load flips them once.
    int loads = 0;
    for (auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        const std::string flip = (loads++ % 2 == 0) ? "1" : "0";
        const auto modeName = MivuMode::getModeName (mode);
        SCOPED_TRACE (modeName);
        const auto preset = makePreset (mode, "Preset " + modeName);
        const auto part = mode == MivuMode::drums ? "0" : std::to_string ((int) mode);
        const auto patchFold = std::string ("fold:") + (mode == MivuMode::drums ? "KitPatch" : "SynthPatch");
        const auto name = "Preset " + modeName.toStdString();

        mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
        PresetLibrary::loadPreset (mode, preset, runtimeRoot);

        // A new tonal tuning gets its notes computed (and kept) by the load.
        const auto tuning = preset.getChildWithName ("TuningEntry")["tuning"].toString().toStdString();
        EXPECT_FALSE (tuning.empty());

        const std::vector<std::string> expected {
            "Mivu.queueProgressMessage=Uploading " + modeName.toStdString(),
            "Mivu.deviceUiLock=1",
            patchFold,
            "Mivu.updateCommand=" + part,
            "modePresetName.name=" + name,
            "Mivu.presetCrcs=*",
            "modePresetName.name=" + name,
            "Mivu.triggerIncModifierVersion=" + flip,
            "Modifiers+Modifier",
            "Modifiers+Modifier",
            "Mivu." + lower (modeName) + "ModifiersChanged=1",
            "Seekers+Seeker",
            "Mivu." + lower (modeName) + "SeekersChanged=1",
            "Mivu.triggerIncSeekerVersion=" + flip,
            "modeTuning.tuning=" + tuning,
            "BezierCurves.bezierCurvesData=" + blob (256, 1).toStdString(),
            "GestureCurveAssignments.gestureCurveAssignmentsData=" + blob (47, 2).toStdString(),
            "EventCurveAssignments.eventCurveAssignmentsData=" + blob (14, 3).toStdString(),
            "Mivu.triggerReloadSynthPart=" + flip,
            "ModeSettings.volume=200",
            "Mivu.updateCommand=4",
            "Mivu.deviceUiLock=0",
            "Mivu.queueLoadPresetComplete=" + flip,
        };
        EXPECT_EQ (withoutChecksumValue (recorder.lines()), expected);

        // Only the active modifiers reach the device, in list order.
        EXPECT_EQ (device.getRawModifierList (mode), (std::vector<juce::String> { "M1", "M2" }));
        EXPECT_EQ (device.getRawSeekerList (mode), (std::vector<juce::String> { "S1" }));
    }
}

TEST_F (LoadFixture, LoadingTheSamePresetAgainAnnouncesItsWritesAgainButTheVolume)
{
    const auto preset = makePreset (MivuMode::chords, "Pad");
    PresetLibrary::loadPreset (MivuMode::chords, preset, runtimeRoot);

    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    PresetLibrary::loadPreset (MivuMode::chords, preset, runtimeRoot);

    const std::vector<std::string> expected {
        "Mivu.queueProgressMessage", "Mivu.deviceUiLock", "fold:SynthPatch", "Mivu.updateCommand",
        "modePresetName.name", "Mivu.triggerIncModifierVersion",
        "Modifiers-Modifier", "Modifiers-Modifier", "Modifiers+Modifier", "Modifiers+Modifier", "Mivu.chordsModifiersChanged",
        "Seekers-Seeker", "Seekers+Seeker", "Mivu.chordsSeekersChanged", "Mivu.triggerIncSeekerVersion",
        "modeTuning.tuning", "BezierCurves.bezierCurvesData", "GestureCurveAssignments.gestureCurveAssignmentsData",
        "EventCurveAssignments.eventCurveAssignmentsData", "Mivu.triggerReloadSynthPart",
        "Mivu.updateCommand", "Mivu.deviceUiLock", "Mivu.queueLoadPresetComplete",
    };
    EXPECT_EQ (recorder.names(), expected);
    EXPECT_EQ (recorder.only ({ "Mivu.deviceUiLock" }), (std::vector<std::string> { "Mivu.deviceUiLock=1", "Mivu.deviceUiLock=0" }));
}

TEST_F (LoadFixture, APresetWithoutChildrenStillMakesTheWholeSequence)
{
    juce::ValueTree preset ("PresetEntry");
    preset.setProperty ("name", "Bare", nullptr);

    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    PresetLibrary::loadPreset (MivuMode::lead, preset, runtimeRoot);

    const auto names = recorder.names();
    const std::vector<std::string> expected {
        "Mivu.queueProgressMessage", "Mivu.deviceUiLock", "modePresetName.name", "Mivu.triggerIncModifierVersion",
        "Mivu.leadModifiersChanged", "Mivu.leadSeekersChanged", "Mivu.triggerIncSeekerVersion",
        "modeTuning.tuning", "BezierCurves.bezierCurvesData", "GestureCurveAssignments.gestureCurveAssignmentsData",
        "EventCurveAssignments.eventCurveAssignmentsData", "Mivu.triggerReloadSynthPart", "ModeSettings.volume",
        "Mivu.updateCommand", "Mivu.deviceUiLock", "Mivu.queueLoadPresetComplete",
    };
    EXPECT_EQ (names, expected);
    EXPECT_TRUE (device.getRawModifierList (MivuMode::lead).empty());
    EXPECT_EQ (recorder.only ({ "BezierCurves." }), (std::vector<std::string> { "BezierCurves.bezierCurvesData=" }));
}

TEST_F (LoadFixture, TheEditBufferSongDecidesTheKeyOfATonalPreset)
{
    // The edit buffer's song in A natural minor.
    juce::ValueTree song ("SongEntry");
    runtimeRoot.appendChild (song, nullptr);
    TuningEntry songTuning;
    songTuning.init (song, true);
    songTuning.setName ("Natural Minor");
    songTuning.setScaleIntervals ("P1, M2, m3, P4, P5, m6, m7, P8");
    songTuning.setKey ("A");

    auto preset = makePreset (MivuMode::bass, "Bass Major");
    TuningEntry presetTuning;
    presetTuning.wrap (preset);
    presetTuning.setName ("Major");
    presetTuning.setScaleIntervals ("P1, M2, M3, P4, P5, M6, M7, P8");
    presetTuning.setKey ("C");
    ASSERT_EQ ((int) preset.getChildWithName ("TuningEntry")["midiOctave"], 2);

    PresetLibrary::loadPreset (MivuMode::bass, preset, runtimeRoot);

    juce::String sent;
    for (const auto& child : deviceTree())
        if (child.hasType ("modeTuning") && child["mode"].toString() == "Bass")
            sent = child["tuning"].toString();

    juce::Array<int> notes;
    for (const auto& piece : juce::StringArray::fromTokens (sent, ",", ""))
        notes.add (piece.trim().getIntValue());
    EXPECT_EQ (notes, (juce::Array<int> { 57, 59, 60, 62, 64, 65, 67, 69 })) << sent;
}

namespace
{
    struct InterfaceFixture : LoadFixture
    {
        InterfaceFixture()
        {
            runtime.init (runtimeRoot, true);
            setConnected (MivuProperties::connected);
            tile.init ({}, runtimeRoot);
            engine.wrap (runtimeRoot);
        }

        void setConnected (MivuProperties::ConnectionStatus status)
        {
            deviceTree().setProperty (MivuProperties::ConnectionStatusPropertyId, (int) status, nullptr);
        }

        // A quit request as the application makes it; true when it stands.
        bool quitRequestStands()
        {
            runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
            runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
            return (int) runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId] == 1;
        }

        void load()
        {
            tile.loadPreset (MivuMode::drums, makePreset (MivuMode::drums, "Kit"),
                             [this] { ++started; }, [this] { ++completed; });
        }

        RuntimeProperties runtime;
        PresetLibraryInterface tile;
        MivuProperties engine;   // plays the engine's side of the triggers
        int started = 0, completed = 0;
    };
}

TEST_F (InterfaceFixture, QuitIsVetoedUntilTheLoadCompletes)
{
    EXPECT_TRUE (quitRequestStands());

    load();
    EXPECT_EQ (started, 1);
    EXPECT_TRUE (tile.isBusy());
    EXPECT_FALSE (quitRequestStands());
    EXPECT_FALSE (quitRequestStands());

    engine.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    EXPECT_FALSE (tile.isBusy());
    EXPECT_EQ (completed, 1);
    EXPECT_TRUE (quitRequestStands());

    // An idle tile ignores a later completion.
    engine.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    EXPECT_EQ (completed, 1);
}

TEST_F (InterfaceFixture, PullCompletionEndsBusyWithoutTheLoadsCompletion)
{
    int pulled = 0;
    tile.onPresetPullComplete = [&pulled] { ++pulled; };
    load();
    engine.toggleValue (MivuProperties::TriggerPresetPullCompletePropertyId, true);
    EXPECT_FALSE (tile.isBusy());
    EXPECT_EQ (completed, 0);
    EXPECT_EQ (pulled, 1);
    EXPECT_TRUE (quitRequestStands());
}

TEST_F (InterfaceFixture, ADeviceThatIsGoneEndsTheBusyStateOnce)
{
    struct Case
    {
        const char* label;
        bool disconnectedBeforeTheLoad;
        MivuProperties::ConnectionStatus lost;
    };
    const Case cases[] = {
        { "unplugged during the load", false, MivuProperties::disconnected },
        { "firmware-update mode during the load", false, MivuProperties::inDfuMode },
        { "load started while disconnected", true, MivuProperties::disconnected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        setConnected (c.disconnectedBeforeTheLoad ? c.lost : MivuProperties::connected);
        started = completed = 0;
        int cutShort = 0;
        mivutest::LogCapture log;
        mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);

        bool completedAfterTheMarker = false;
        tile.loadPreset (MivuMode::drums, makePreset (MivuMode::drums, "Kit"), [this] { ++started; }, [&]
        {
            ++completed;
            completedAfterTheMarker = ! recorder.only ({ "Mivu.queueLoadPresetComplete" }).empty();
        }, [&] { cutShort += completed == 1 ? 1 : 100; });

        if (! c.disconnectedBeforeTheLoad)
        {
            EXPECT_TRUE (tile.isBusy());
            setConnected (c.lost);
        }

        EXPECT_FALSE (tile.isBusy());
        EXPECT_EQ (completed, 1);
        EXPECT_TRUE (completedAfterTheMarker) << "the load's writes are made first";
        EXPECT_TRUE (quitRequestStands());

        // Still gone, or a completion that comes late: nothing more.
        setConnected (MivuProperties::disconnected);
        engine.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
        EXPECT_EQ (completed, 1);
        EXPECT_EQ (cutShort, c.disconnectedBeforeTheLoad ? 0 : 1) << "told once, after the completion, of a load the device left";

        ASSERT_TRUE (log.waitFor ("Preset load ended without its completion"));
        int lines = 0;
        for (const auto& line : log.lines())
            lines += line.contains ("Preset load ended without its completion") ? 1 : 0;
        EXPECT_EQ (lines, 1);
    }

    // A load that finished is not cut short by a later unplug.
    setConnected (MivuProperties::connected);
    int cutShort = 0;
    tile.loadPreset (MivuMode::drums, makePreset (MivuMode::drums, "Kit"), {}, {}, [&cutShort] { ++cutShort; });
    engine.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    setConnected (MivuProperties::disconnected);
    EXPECT_EQ (cutShort, 0);
}
