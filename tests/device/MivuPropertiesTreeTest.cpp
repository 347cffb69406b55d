#include "device/DefaultCurveSet.h"
#include "device/MivuProperties.h"
#include "tests/device/CallbackRecorder.h"
#include "tests/device/TreeEventLog.h"

#include <gtest/gtest.h>

namespace
{
    enum class Type { integer, boolean, text, floating };

    struct Default
    {
        const char* name;
        Type type;
        juce::var value;
    };

    const Default rootDefaults[] = {
        { "ampVolume", Type::integer, 0 },
        { "anyEventsInLooper", Type::boolean, false },
        { "autoPowerDown", Type::integer, 0 },
        { "batteryChargePercent", Type::integer, 0 },
        { "connectedStatus", Type::integer, 0 },
        { "firmwareVersion", Type::text, "-.-.-" },
        { "hardwareSerialNumber", Type::text, "---------" },
        { "metronomeMode", Type::integer, 1 },
        { "midiMode", Type::integer, 2 },
        { "pitchBendRange", Type::integer, 12 },
        { "rootNote", Type::integer, 60 },
        { "presetCrcs", Type::text, "0,0,0,0" },
        { "progressMessage", Type::text, "" },
        { "scale", Type::integer, 0 },
        { "songName", Type::text, "" },
        { "modified", Type::boolean, false },
        { "speakerEnable", Type::boolean, true },
        { "tempo", Type::floating, 120.0 },
        { "transportState", Type::integer, 0 },
        { "mobileMidiMode", Type::boolean, true },
        { "transportCommand", Type::integer, -1 },
        { "requestTransportState", Type::boolean, false },
        { "requestAmpVolume", Type::boolean, false },
        { "requestSongData", Type::boolean, false },
        { "requestLooperCrcs", Type::boolean, false },
        { "requestPresetCrcs", Type::boolean, false },
        { "deviceUiLock", Type::boolean, false },
        { "eraseActiveLoop", Type::boolean, false },
        { "eraseSong", Type::boolean, false },
        { "bassModifiersChanged", Type::boolean, false },
        { "chordsModifiersChanged", Type::boolean, false },
        { "drumsModifiersChanged", Type::boolean, false },
        { "leadModifiersChanged", Type::boolean, false },
        { "bassSeekersChanged", Type::boolean, false },
        { "chordsSeekersChanged", Type::boolean, false },
        { "drumsSeekersChanged", Type::boolean, false },
        { "leadSeekersChanged", Type::boolean, false },
        { "bassPatternsChanged", Type::boolean, false },
        { "chordsPatternsChanged", Type::boolean, false },
        { "drumsPatternsChanged", Type::boolean, false },
        { "leadPatternsChanged", Type::boolean, false },
        { "triggerIncModifierVersion", Type::boolean, false },
        { "triggerIncSeekerVersion", Type::boolean, false },
        { "queueLoadSongComplete", Type::boolean, false },
        { "queueLoadPresetComplete", Type::boolean, false },
        { "triggerLoadSongComplete", Type::boolean, false },
        { "triggerLoadPresetComplete", Type::boolean, false },
        { "queueSongPullComplete", Type::boolean, false },
        { "songPullComplete", Type::boolean, false },
        { "presetPullComplete", Type::boolean, false },
        { "updateCommand", Type::integer, 0 },
        { "reportCommsError", Type::boolean, false },
        { "reportCriticalCommsError", Type::boolean, false },
    };

    bool hasType (const juce::var& v, Type type)
    {
        switch (type)
        {
            case Type::integer:  return v.isInt();
            case Type::boolean:  return v.isBool();
            case Type::text:     return v.isString();
            case Type::floating: return v.isDouble();
        }
        return false;
    }

    struct DeviceTree : ::testing::Test
    {
        DeviceTree()
        {
            engine.init (runtimeRoot, true);
            mivu = engine.getValueTree();
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties engine;
        juce::ValueTree mivu;
    };
}

TEST_F (DeviceTree, RootDefaultsInTableOrderWithTheirTypes)
{
    ASSERT_EQ (mivu.getParent(), runtimeRoot);
    ASSERT_EQ (mivu.getNumProperties(), (int) std::size (rootDefaults));

    for (int i = 0; i < mivu.getNumProperties(); ++i)
    {
        const auto& row = rootDefaults[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (mivu.getPropertyName (i).toString(), row.name);
        EXPECT_TRUE (hasType (mivu.getProperty (row.name), row.type));
        EXPECT_EQ (mivu.getProperty (row.name), row.value);
    }

    for (const char* absent : { "activeMode", "vibration", "queueProgressMessage", "dfuMode", "bassLoopsChanged" })
        EXPECT_FALSE (mivu.hasProperty (absent)) << absent;

    EXPECT_EQ ((int) mivu.getProperty ("activeMode"), (int) MivuMode::drums);
    EXPECT_EQ (engine.getPresetCrcs(), (std::vector<juce::uint32> { 0, 0, 0, 0 }));
}

TEST (DeviceTreeCreation, ListenersHearOneChildAndNoDefaults)
{
    juce::ValueTree runtimeRoot ("Runtime");
    TreeEventLog events (runtimeRoot);

    MivuProperties engine;
    engine.init (runtimeRoot, true);
    EXPECT_EQ (events.events, std::vector<std::string> { "+Mivu" });

    // A second init wraps the existing tree and rewrites nothing.
    engine.getValueTree().setProperty ("tempo", 90.0, nullptr);
    events.events.clear();

    MivuProperties other;
    std::vector<std::string> log;
    recordEveryCallback (other, log);
    other.init (runtimeRoot, true);
    other.startListening();
    engine.init (runtimeRoot, true);

    EXPECT_EQ (runtimeRoot.getNumChildren(), 1);
    EXPECT_EQ (other.getValueTree(), engine.getValueTree());
    EXPECT_TRUE (events.events.empty());
    EXPECT_TRUE (log.empty());
    EXPECT_EQ ((double) engine.getValueTree().getProperty ("tempo"), 90.0);
}

TEST_F (DeviceTree, ChildrenInTheirFixedOrder)
{
    struct Kind
    {
        const char* type;
        const char* modeProperty;
    };

    // One row per position; per-mode kinds cover Drums, Bass, Chords, Lead.
    std::vector<std::pair<std::string, std::string>> expected { { "KitPatch", "" },
                                                                { "SynthPatch", "Bass" },
                                                                { "SynthPatch", "Chords" },
                                                                { "SynthPatch", "Lead" },
                                                                { "MixerPatch", "" } };
    const Kind perMode[] = { { "modeTuning", "mode" }, { "ModeSettings", "mode" }, { "Modifiers", "modifierMode" },
                             { "Seekers", "seekerMode" }, { "BezierCurves", "bezierCurvesMode" },
                             { "GestureCurveAssignments", "gestureCurveAssignmentsMode" },
                             { "EventCurveAssignments", "eventCurveAssignmentsMode" }, { "Patterns", "patternMode" } };
    const char* modes[] = { "Drums", "Bass", "Chords", "Lead" };

    for (const auto& kind : perMode)
        for (auto* m : modes)
            expected.emplace_back (kind.type, m);
    expected.emplace_back ("MivuUserParams", "");
    for (auto* m : modes)
        expected.emplace_back ("LoopData", m);
    for (auto* m : modes)
        expected.emplace_back ("modePresetName", m);

    ASSERT_EQ (mivu.getNumChildren(), (int) expected.size());

    auto modeOf = [&perMode] (const juce::ValueTree& child) -> std::string
    {
        for (const auto& kind : perMode)
            if (child.hasType (kind.type))
                return child.getProperty (kind.modeProperty).toString().toStdString();
        return child.getProperty ("mode").toString().toStdString();
    };

    for (int i = 0; i < mivu.getNumChildren(); ++i)
    {
        const auto child = mivu.getChild (i);
        EXPECT_EQ (child.getType().toString().toStdString(), expected[(size_t) i].first) << "position " << i + 1;
        EXPECT_EQ (modeOf (child), expected[(size_t) i].second) << "position " << i + 1;
    }

    // Contents as created.
    const auto defaultCurves = DefaultCurveSet::toBase64();
    for (const auto& child : mivu)
    {
        const auto type = child.getType().toString();
        if (type == "modeTuning")
        {
            EXPECT_EQ (child.getProperty ("tuning").toString(), "1,2,3,4,5,6,7,8");
        }
        else if (type == "ModeSettings")
        {
            EXPECT_EQ (child.getProperty ("quantize"), juce::var (0));
            EXPECT_FALSE (child.hasProperty ("volume"));
        }
        else if (type == "Modifiers" || type == "Seekers" || type == "Patterns")
        {
            EXPECT_EQ (child.getNumChildren(), 0);
        }
        else if (type == "BezierCurves")
        {
            EXPECT_EQ (child.getProperty ("bezierCurvesData").toString(), defaultCurves);
        }
        else if (type == "GestureCurveAssignments")
        {
            EXPECT_TRUE (child.hasProperty ("gestureCurveAssignmentsData"));
        }
        else if (type == "EventCurveAssignments")
        {
            EXPECT_TRUE (child.hasProperty ("eventCurveAssignmentsData"));
        }
        else if (type == "LoopData")
        {
            EXPECT_EQ (child.getProperty ("eventDataCrc").toString(), "ffffffff");
        }
        else if (type == "modePresetName")
        {
            EXPECT_TRUE (child.hasProperty ("name") && child.getProperty ("name").toString().isEmpty());
        }
        else if (type == "KitPatch")
        {
            EXPECT_EQ (child.getNumChildren(), 9);
        }
        else if (type == "MivuUserParams")
        {
            EXPECT_EQ (child.getNumProperties(), 26);
        }
    }

    // The creating wrapper's members are bound to the new children.
    EXPECT_EQ (engine.kitPatch.getValueTree(), mivu.getChild (0));
    EXPECT_EQ (engine.synthPatch1.getValueTree(), mivu.getChild (1));
    EXPECT_EQ (engine.synthPatch3.getValueTree(), mivu.getChild (3));
    EXPECT_EQ (engine.mixerPatch.getValueTree(), mivu.getChild (4));
    EXPECT_EQ (engine.userParams.getValueTree(), mivu.getChild (37));
    EXPECT_EQ (engine.loopData4.getValueTree(), mivu.getChild (38)) << "Drums";
    EXPECT_EQ (engine.loopData1.getValueTree(), mivu.getChild (39)) << "Bass";
    EXPECT_EQ (engine.kitPatch.drumPatches[4].getValueTree().getParent(), mivu.getChild (0));
}

TEST_F (DeviceTree, AWrappingComponentBindsMembersByModeName)
{
    // Reorder the patches and loop data, and add duplicates behind them.
    auto chords = mivu.getChild (2);
    mivu.moveChild (2, mivu.getNumChildren() - 1, nullptr);
    mivu.moveChild (mivu.indexOf (getLoopData (MivuMode::bass, mivu)), 0, nullptr);

    auto secondBassLoop = MivuLoopData::create();
    secondBassLoop.setProperty ("mode", "Bass", nullptr);
    mivu.appendChild (secondBassLoop, nullptr);

    juce::ValueTree secondLead ("SynthPatch");
    secondLead.setProperty ("mode", "Lead", nullptr);
    mivu.appendChild (secondLead, nullptr);

    juce::ValueTree noMode ("SynthPatch");
    mivu.addChild (noMode, 0, nullptr);

    MivuProperties screen;
    screen.wrap (mivu);

    EXPECT_EQ (screen.synthPatch2.getValueTree(), chords);
    EXPECT_EQ (MivuSynthPatch::getMode (screen.synthPatch1.getValueTree()), "Bass");
    EXPECT_EQ (screen.synthPatch3.getValueTree(), engine.synthPatch3.getValueTree()) << "the first Lead wins";
    EXPECT_EQ (screen.loopData1.getValueTree(), mivu.getChild (1)) << "the first Bass loop wins";
    EXPECT_NE (screen.loopData1.getValueTree(), secondBassLoop);
    EXPECT_EQ (screen.loopData3.getValueTree().getProperty ("mode").toString(), "Lead");
    EXPECT_EQ (screen.kitPatch.drumPatches[2].getValueTree(), engine.kitPatch.drumPatches[2].getValueTree());
    EXPECT_EQ (screen.userParams.getValueTree(), engine.userParams.getValueTree());

    for (auto* member : { &screen.synthPatch1, &screen.synthPatch2, &screen.synthPatch3 })
        EXPECT_NE (member->getValueTree(), noMode);

    // Writes through a bound member land in the shared child.
    screen.synthPatch2.setValue<int> (77, "octave", false);
    EXPECT_EQ ((int) chords.getProperty ("octave"), 77);
}

TEST_F (DeviceTree, MissingChildrenLeaveMembersUnwrapped)
{
    mivu.removeChild (mivu.getChildWithName ("MixerPatch"), nullptr);
    mivu.removeChild (getLoopData (MivuMode::lead, mivu), nullptr);

    MivuProperties screen;
    screen.wrap (mivu);
    EXPECT_FALSE (screen.mixerPatch.isWrapping());
    EXPECT_FALSE (screen.loopData3.isWrapping());
    EXPECT_TRUE (screen.loopData2.isWrapping());

    screen.mixerPatch.setValue<int> (5, "drumsLevel", false);
    EXPECT_FALSE (mivu.getChildWithName ("MixerPatch").isValid());
}

TEST_F (DeviceTree, DestroyingAWrapperLeavesTreeAndOtherWrappers)
{
    MivuProperties listener;
    listener.wrap (mivu);
    std::vector<std::string> log;
    recordEveryCallback (listener, log);
    listener.startListening();

    {
        MivuProperties shortLived;
        shortLived.wrap (mivu);
        shortLived.startListening();
    }

    EXPECT_EQ (mivu.getParent(), runtimeRoot);
    EXPECT_EQ (mivu.getNumChildren(), 46);
    engine.setSongName ("After");
    EXPECT_EQ (log, std::vector<std::string> { "onSongNameChange(After)" });
}
