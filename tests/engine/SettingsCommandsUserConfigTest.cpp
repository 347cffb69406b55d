#include "device/MivuUserParams.h"
#include "engine/UserConfigRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Bit by bit, as the device computes it: reflected 0xA001, start 0.
    juce::uint16 referenceCrc16 (const juce::uint8* data, size_t size)
    {
        juce::uint16 crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (juce::uint16) ((crc >> 1) ^ 0xA001) : (juce::uint16) (crc >> 1);
        }
        return crc;
    }

    juce::uint32 readLittleEndian (const UserConfigRecord::Record& r, size_t offset, int width)
    {
        juce::uint32 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | r[offset + (size_t) i];
        return value;
    }

    float readFloat (const UserConfigRecord::Record& r, size_t offset)
    {
        const auto bits = readLittleEndian (r, offset, 4);
        float f;
        std::memcpy (&f, &bits, 4);
        return f;
    }

    enum class Field { int32, float32, int16, int8 };

    struct Row
    {
        const char* property;
        size_t offset;
        Field field;
        juce::var stored;        // written into the tree
        double expected;         // what the record must hold
    };

    // Each value differs from the default and from its neighbours, so a field
    // written at the wrong offset or from the wrong property shows.
    const Row rows[] = {
        { "gestureGyroMinRate", 0, Field::int32, (juce::int64) 0x100000007LL, 7 },   // high 32 bits dropped
        { "imuMinTilt", 4, Field::float32, 1.5, 1.5 },
        { "imuMaxTilt", 8, Field::float32, 80.25, 80.25 },
        { "imuMinShakeMtrc", 12, Field::float32, 3.5, 3.5 },
        { "imuMaxShakeMtrc", 16, Field::float32, 17.75, 17.75 },
        { "imuMinMove", 20, Field::float32, 2.125, 2.125 },
        { "imuMaxMove", 24, Field::float32, 9.81, (double) 9.81f },
        { "imuMinBump", 28, Field::float32, 1400.0, 1400.0 },
        { "imuMaxBump", 32, Field::float32, 2600.5, 2600.5 },
        { "imuBumpDurationMs", 36, Field::int16, 70000, 4464 },                      // low 16 bits
        { "imuMinShakeEvt", 40, Field::float32, -1.2, (double) -1.2f },
        { "imuMaxShakeEvt", 44, Field::float32, 14.0, 14.0 },
        { "imuShakeEvtDurationMs", 48, Field::int16, 101, 101 },
        { "midiNoteOnVelMax", 50, Field::int8, 126, 126 },
        { "midiNoteOnVelMin", 51, Field::int8, 2, 2 },
        { "midiNoteOffVelMax", 52, Field::int8, 0x1FF, 0xFF },                       // low 8 bits
        { "midiNoteOffVelMin", 53, Field::int8, 4, 4 },
        { "midiPitchBendMin", 54, Field::int16, 7510, 7510 },
        { "midiPitchBendMax", 56, Field::int16, 8875, 8875 },
        { "midiPitchBendDeadband", 58, Field::int16, -2, 0xFFFE },
        { "imuAdvLpfAccFc", 60, Field::int32, (juce::int64) 51, 51 },
        { "imuAdvLpfGyrFc", 64, Field::int32, (juce::int64) -1, 0xFFFFFFFF },
        { "imuAdvCfAccThresh", 68, Field::float32, 601.0, 601.0 },
        { "imuAdvCfAccWeight", 72, Field::float32, 0.025, (double) 0.025f },
        { "imuAdvCfGyrBiasWeight", 76, Field::float32, 0.00005, (double) 0.00005f },
        { "capAdvPadFc", 80, Field::int32, (juce::int64) 21, 21 },
    };

    double readField (const UserConfigRecord::Record& r, const Row& row)
    {
        switch (row.field)
        {
            case Field::float32: return readFloat (r, row.offset);
            case Field::int32: return readLittleEndian (r, row.offset, 4);
            case Field::int16: return readLittleEndian (r, row.offset, 2);
            case Field::int8: return readLittleEndian (r, row.offset, 1);
        }
        return 0;
    }
}

TEST (SettingsCommandsUserConfig, EveryValueSitsAtItsOffsetInItsWidth)
{
    juce::ValueTree tree (MivuUserParams::MivuUserParamsId);
    for (const auto& row : rows)
        tree.setProperty (row.property, row.stored, nullptr);

    const auto record = UserConfigRecord::build (tree);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.property);
        EXPECT_EQ (readField (record, row), row.expected);
    }

    EXPECT_EQ (record[38], 0);
    EXPECT_EQ (record[39], 0);

    // Floats are IEEE single precision, least significant byte first.
    const juce::uint8 imuMaxMove[] = { 0xC3, 0xF5, 0x1C, 0x41 };   // 9.81f
    EXPECT_TRUE (std::equal (std::begin (imuMaxMove), std::end (imuMaxMove), record.begin() + 24));
}

TEST (SettingsCommandsUserConfig, DefaultsAndMissingValues)
{
    // The tree the device tree creates: the record holds its defaults.
    MivuUserParams params;
    juce::ValueTree device ("Mivu");
    params.init (device, true);
    const auto defaults = UserConfigRecord::build (params.getValueTree());

    EXPECT_EQ (readLittleEndian (defaults, 0, 4), 5u);
    EXPECT_EQ (readFloat (defaults, 24), 9.81f);
    EXPECT_EQ (readLittleEndian (defaults, 36, 2), 75u);
    EXPECT_EQ (readLittleEndian (defaults, 54, 2), 7509u);
    EXPECT_EQ (readLittleEndian (defaults, 58, 2), 7500u);
    EXPECT_EQ (readFloat (defaults, 76), 0.00005f);
    EXPECT_EQ (readLittleEndian (defaults, 80, 4), 20u);

    // A tree without a value gives 0 in its field and leaves the rest alone.
    auto partial = params.getValueTree().createCopy();
    partial.removeProperty (MivuUserParams::ImuMaxTiltPropertyId, nullptr);
    partial.removeProperty (MivuUserParams::MidiPitchBendMaxPropertyId, nullptr);
    const auto record = UserConfigRecord::build (partial);

    for (size_t i = 0; i < UserConfigRecord::recordSize; ++i)
    {
        const bool cleared = (i >= 8 && i < 12) || (i >= 56 && i < 58);
        EXPECT_EQ (record[i], cleared ? 0 : defaults[i]) << "byte " << i;
    }
}

TEST (SettingsCommandsUserConfig, BlockIsTheRecordBehindItsCrcHighByteFirst)
{
    juce::ValueTree tree (MivuUserParams::MivuUserParamsId);
    for (const auto& row : rows)
        tree.setProperty (row.property, row.stored, nullptr);

    const auto record = UserConfigRecord::build (tree);
    const auto block = UserConfigRecord::buildBlock (record);
    ASSERT_EQ (block.size(), 86u);

    const auto crc = referenceCrc16 (record.data(), record.size());
    EXPECT_EQ (block[0], crc >> 8);
    EXPECT_EQ (block[1], crc & 0xFF);
    EXPECT_TRUE (std::equal (record.begin(), record.end(), block.begin() + 2));

    // The check value of CRC-16/ARC, so the reference is the right CRC.
    const juce::uint8 check[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (referenceCrc16 (check, sizeof (check)), 0xBB3D);
}
