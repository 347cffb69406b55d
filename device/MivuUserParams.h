#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// Rows: property name, capitalised name (ids are <Name>PropertyId, callbacks
// on<Name>Change), how the tree stores it, default, the width handed to the
// callback (the field width of the device's user-configuration record).
#define MIVU_USER_PARAMETERS(X) \
    X (gestureGyroMinRate,    GestureGyroMinRate,    Int64, 5,        UInt32) \
    X (imuMinTilt,            ImuMinTilt,            Float, 0.0f,     Float) \
    X (imuMaxTilt,            ImuMaxTilt,            Float, 90.0f,    Float) \
    X (imuMinShakeMtrc,       ImuMinShakeMtrc,       Float, 3.0f,     Float) \
    X (imuMaxShakeMtrc,       ImuMaxShakeMtrc,       Float, 18.0f,    Float) \
    X (imuMinMove,            ImuMinMove,            Float, 2.0f,     Float) \
    X (imuMaxMove,            ImuMaxMove,            Float, 9.81f,    Float) \
    X (imuMinBump,            ImuMinBump,            Float, 1500.0f,  Float) \
    X (imuMaxBump,            ImuMaxBump,            Float, 2500.0f,  Float) \
    X (imuBumpDurationMs,     ImuBumpDurationMs,     Int,   75,       UInt16) \
    X (imuMinShakeEvt,        ImuMinShakeEvt,        Float, 1.2f,     Float) \
    X (imuMaxShakeEvt,        ImuMaxShakeEvt,        Float, 15.0f,    Float) \
    X (imuShakeEvtDurationMs, ImuShakeEvtDurationMs, Int,   100,      UInt16) \
    X (midiNoteOnVelMax,      MidiNoteOnVelMax,      Int,   127,      UInt8) \
    X (midiNoteOnVelMin,      MidiNoteOnVelMin,      Int,   0,        UInt8) \
    X (midiNoteOffVelMax,     MidiNoteOffVelMax,     Int,   127,      UInt8) \
    X (midiNoteOffVelMin,     MidiNoteOffVelMin,     Int,   0,        UInt8) \
    X (midiPitchBendMin,      MidiPitchBendMin,      Int,   7509,     UInt16) \
    X (midiPitchBendMax,      MidiPitchBendMax,      Int,   8874,     UInt16) \
    X (midiPitchBendDeadband, MidiPitchBendDeadband, Int,   7500,     UInt16) \
    X (imuAdvLpfAccFc,        ImuAdvLpfAccFc,        Int64, 50,       UInt32) \
    X (imuAdvLpfGyrFc,        ImuAdvLpfGyrFc,        Int64, 10,       UInt32) \
    X (imuAdvCfAccThresh,     ImuAdvCfAccThresh,     Float, 600.0f,   Float) \
    X (imuAdvCfAccWeight,     ImuAdvCfAccWeight,     Float, 0.025f,   Float) \
    X (imuAdvCfGyrBiasWeight, ImuAdvCfGyrBiasWeight, Float, 0.00005f, Float) \
    X (capAdvPadFc,           CapAdvPadFc,           Int64, 20,       UInt32)

// The device's motion-sensor, gesture, touch-pad and MIDI tuning values
// ("MivuUserParams", a child of "Mivu"). The application only writes the
// defaults and reads them for the user-configuration record.
class MivuUserParams : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MivuUserParamsId { "MivuUserParams" };

    // Storage in the tree and the callback argument of each row.
    using Int64 = juce::int64;
    using Int = int;
    using Float = float;
    using UInt32 = juce::uint32;
    using UInt16 = juce::uint16;
    using UInt8 = juce::uint8;

#define MIVU_USER_PARAMETER_ID(name, Name, Stored, defaultValue, Argument) \
    inline static const juce::Identifier Name##PropertyId { #name };
    MIVU_USER_PARAMETERS (MIVU_USER_PARAMETER_ID)
#undef MIVU_USER_PARAMETER_ID

    MivuUserParams();
    ~MivuUserParams() override;

#define MIVU_USER_PARAMETER_CALLBACK(name, Name, Stored, defaultValue, Argument) \
    std::function<void (Argument)> on##Name##Change;
    MIVU_USER_PARAMETERS (MIVU_USER_PARAMETER_CALLBACK)
#undef MIVU_USER_PARAMETER_CALLBACK

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuUserParams)
};
