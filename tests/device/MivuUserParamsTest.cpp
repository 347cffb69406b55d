#include "device/MivuUserParams.h"

#include <gtest/gtest.h>

namespace
{
    enum class Stored { int64, int32, floating };

    struct Row
    {
        const char* name;
        Stored stored;
        double value;
    };

    const Row defaults[] = {
        { "gestureGyroMinRate", Stored::int64, 5 },
        { "imuMinTilt", Stored::floating, 0.0 },
        { "imuMaxTilt", Stored::floating, 90.0 },
        { "imuMinShakeMtrc", Stored::floating, 3.0 },
        { "imuMaxShakeMtrc", Stored::floating, 18.0 },
        { "imuMinMove", Stored::floating, 2.0 },
        { "imuMaxMove", Stored::floating, 9.8100004196167 },
        { "imuMinBump", Stored::floating, 1500.0 },
        { "imuMaxBump", Stored::floating, 2500.0 },
        { "imuBumpDurationMs", Stored::int32, 75 },
        { "imuMinShakeEvt", Stored::floating, 1.2000000476837158 },
        { "imuMaxShakeEvt", Stored::floating, 15.0 },
        { "imuShakeEvtDurationMs", Stored::int32, 100 },
        { "midiNoteOnVelMax", Stored::int32, 127 },
        { "midiNoteOnVelMin", Stored::int32, 0 },
        { "midiNoteOffVelMax", Stored::int32, 127 },
        { "midiNoteOffVelMin", Stored::int32, 0 },
        { "midiPitchBendMin", Stored::int32, 7509 },
        { "midiPitchBendMax", Stored::int32, 8874 },
        { "midiPitchBendDeadband", Stored::int32, 7500 },
        { "imuAdvLpfAccFc", Stored::int64, 50 },
        { "imuAdvLpfGyrFc", Stored::int64, 10 },
        { "imuAdvCfAccThresh", Stored::floating, 600.0 },
        { "imuAdvCfAccWeight", Stored::floating, 0.02500000037252903 },
        { "imuAdvCfGyrBiasWeight", Stored::floating, 4.999999873689376e-05 },
        { "capAdvPadFc", Stored::int64, 20 },
    };
}

TEST (MivuUserParams, NewTreeHoldsTheDefaultsWithTheirStoredTypes)
{
    juce::ValueTree device ("Mivu");
    MivuUserParams params;
    params.init (device, true);

    const auto tree = device.getChildWithName ("MivuUserParams");
    ASSERT_TRUE (tree.isValid());
    ASSERT_EQ (tree.getNumProperties(), (int) std::size (defaults));

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto& row = defaults[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (tree.getPropertyName (i).toString(), row.name);

        const auto& value = tree.getProperty (row.name);
        switch (row.stored)
        {
            case Stored::int64:    EXPECT_TRUE (value.isInt64()); EXPECT_EQ ((juce::int64) value, (juce::int64) row.value); break;
            case Stored::int32:    EXPECT_TRUE (value.isInt());   EXPECT_EQ ((int) value, (int) row.value); break;
            case Stored::floating: EXPECT_TRUE (value.isDouble()); EXPECT_EQ ((double) value, row.value); break;
        }
    }

    EXPECT_EQ ((float) (double) tree.getProperty ("imuMaxMove"), 9.81f);
    EXPECT_EQ (MivuUserParams::ImuMaxTiltPropertyId.toString(), "imuMaxTilt");
}

TEST (MivuUserParams, FoundTreeKeepsItsValues)
{
    juce::ValueTree device ("Mivu");
    juce::ValueTree stored ("MivuUserParams");
    stored.setProperty ("imuMaxTilt", 45.0, nullptr);
    device.appendChild (stored, nullptr);

    MivuUserParams params;
    params.init (device, true);
    EXPECT_EQ (params.getValueTree(), stored);
    EXPECT_EQ (stored.getNumProperties(), 1);
    EXPECT_EQ ((double) stored.getProperty ("imuMaxTilt"), 45.0);
    EXPECT_EQ (device.getNumChildren(), 1);
}

TEST (MivuUserParams, CallbacksGetTheirFieldWidthFromTheirOwnTreeOnly)
{
    juce::ValueTree device ("Mivu");
    MivuUserParams params;
    params.init (device, true);
    auto tree = params.getValueTree();
    juce::ValueTree grandchild ("Other");
    tree.appendChild (grandchild, nullptr);

    std::vector<std::string> log;
    params.onImuBumpDurationMsChange = [&log] (juce::uint16 v) { log.push_back ("bump=" + std::to_string (v)); };
    params.onCapAdvPadFcChange = [&log] (juce::uint32 v) { log.push_back ("pad=" + std::to_string (v)); };
    params.onMidiNoteOnVelMaxChange = [&log] (juce::uint8 v) { log.push_back ("vel=" + std::to_string (v)); };
    params.onImuMaxMoveChange = [&log] (float v) { log.push_back ("move=" + juce::String (v, 3).toStdString()); };
    params.startListening();

    const std::tuple<const char*, juce::var, std::string> rows[] = {
        { "imuBumpDurationMs", 70000, "bump=4464" },
        { "capAdvPadFc", (juce::int64) 0x100000005LL, "pad=5" },
        { "midiNoteOnVelMax", 300, "vel=44" },
        { "imuMaxMove", 2.5, "move=2.500" },
    };
    for (const auto& [id, value, expected] : rows)
    {
        log.clear();
        tree.setProperty (id, value, nullptr);
        EXPECT_EQ (log, std::vector<std::string> { expected }) << id;
    }

    log.clear();
    tree.setProperty ("imuMinTilt", 3.0, nullptr);          // no callback installed
    grandchild.setProperty ("imuBumpDurationMs", 5, nullptr); // not this wrapper's tree
    device.setProperty ("capAdvPadFc", 5, nullptr);
    EXPECT_TRUE (log.empty());
}
