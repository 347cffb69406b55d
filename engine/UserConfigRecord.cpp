#include "engine/UserConfigRecord.h"

#include "device/MivuUserParams.h"
#include "link/Crc16.h"

#include <cstring>

namespace
{
    struct Writer
    {
        UserConfigRecord::Record& record;
        const juce::ValueTree& tree;

        void littleEndian (size_t offset, juce::uint32 value, int width)
        {
            for (int i = 0; i < width; ++i)
                record[offset + (size_t) i] = (juce::uint8) ((value >> (8 * i)) & 0xFF);
        }

        void int64Low32 (size_t offset, const juce::Identifier& id)
        {
            littleEndian (offset, (juce::uint32) ((juce::uint64) (juce::int64) tree.getProperty (id) & 0xFFFFFFFFu), 4);
        }

        void integer (size_t offset, const juce::Identifier& id, int width)
        {
            littleEndian (offset, (juce::uint32) (int) tree.getProperty (id), width);
        }

        void single (size_t offset, const juce::Identifier& id)
        {
            const auto value = (float) (double) tree.getProperty (id);
            juce::uint32 bits = 0;
            std::memcpy (&bits, &value, sizeof (bits));
            littleEndian (offset, bits, 4);
        }
    };
}

UserConfigRecord::Record UserConfigRecord::build (const juce::ValueTree& userParams)
{
    Record record {};
    Writer w { record, userParams };
    using P = MivuUserParams;

    w.int64Low32 (0, P::GestureGyroMinRatePropertyId);
    w.single (4, P::ImuMinTiltPropertyId);
    w.single (8, P::ImuMaxTiltPropertyId);
    w.single (12, P::ImuMinShakeMtrcPropertyId);
    w.single (16, P::ImuMaxShakeMtrcPropertyId);
    w.single (20, P::ImuMinMovePropertyId);
    w.single (24, P::ImuMaxMovePropertyId);
    w.single (28, P::ImuMinBumpPropertyId);
    w.single (32, P::ImuMaxBumpPropertyId);
    w.integer (36, P::ImuBumpDurationMsPropertyId, 2);
    w.single (40, P::ImuMinShakeEvtPropertyId);
    w.single (44, P::ImuMaxShakeEvtPropertyId);
    w.integer (48, P::ImuShakeEvtDurationMsPropertyId, 2);
    w.integer (50, P::MidiNoteOnVelMaxPropertyId, 1);
    w.integer (51, P::MidiNoteOnVelMinPropertyId, 1);
    w.integer (52, P::MidiNoteOffVelMaxPropertyId, 1);
    w.integer (53, P::MidiNoteOffVelMinPropertyId, 1);
    w.integer (54, P::MidiPitchBendMinPropertyId, 2);
    w.integer (56, P::MidiPitchBendMaxPropertyId, 2);
    w.integer (58, P::MidiPitchBendDeadbandPropertyId, 2);
    w.int64Low32 (60, P::ImuAdvLpfAccFcPropertyId);
    w.int64Low32 (64, P::ImuAdvLpfGyrFcPropertyId);
    w.single (68, P::ImuAdvCfAccThreshPropertyId);
    w.single (72, P::ImuAdvCfAccWeightPropertyId);
    w.single (76, P::ImuAdvCfGyrBiasWeightPropertyId);
    w.int64Low32 (80, P::CapAdvPadFcPropertyId);

    return record;
}

std::vector<juce::uint8> UserConfigRecord::buildBlock (const Record& record)
{
    const auto crc = Crc16::calculate (record.data(), record.size());

    std::vector<juce::uint8> block;
    block.reserve (blockSize);
    block.push_back ((juce::uint8) (crc >> 8));
    block.push_back ((juce::uint8) (crc & 0xFF));
    block.insert (block.end(), record.begin(), record.end());
    return block;
}
