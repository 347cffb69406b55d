#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>

// The one list of patch parameters, one table per patch kind, in the order
// the device numbers them: the wrappers' callbacks, the audio-engine
// parameter ids and the patch read-back blocks all follow it.
// Each row: property name, the same name capitalised (the callback is
// on<Name>Change), default value. The device's real defaults are not known,
// so every row holds 0 until they are.
#define MIVU_DRUM_PATCH_PARAMETERS(X) \
    X (drumMode, DrumMode, 0) \
    X (ampVelocity, AmpVelocity, 0) \
    X (snapLevel, SnapLevel, 0) \
    X (snapColor, SnapColor, 0) \
    X (bendDepth, BendDepth, 0) \
    X (bendTime, BendTime, 0) \
    X (modulationRatio, ModulationRatio, 0) \
    X (modulationDetune, ModulationDetune, 0) \
    X (modulationDepth, ModulationDepth, 0) \
    X (modulationVelocityDepth, ModulationVelocityDepth, 0) \
    X (decayRelease, DecayRelease, 0) \
    X (decayHold, DecayHold, 0) \
    X (ensnare, Ensnare, 0) \
    X (grit, Grit, 0) \
    X (flamCount, FlamCount, 0) \
    X (flamRate, FlamRate, 0) \
    X (fuzz, Fuzz, 0) \
    X (level, Level, 0) \
    X (pan, Pan, 0) \
    X (tailLevel, TailLevel, 0) \
    X (tailDelay, TailDelay, 0) \
    X (tailDecay, TailDecay, 0) \
    X (fx, Fx, 0) \
    X (note, Note, 0)

#define MIVU_CYMBAL_PATCH_PARAMETERS(X) \
    X (cymbalMode, CymbalMode, 0) \
    X (ampVelocity, AmpVelocity, 0) \
    X (pitch, Pitch, 0) \
    X (color, Color, 0) \
    X (filterCutoff, FilterCutoff, 0) \
    X (filterVelocity, FilterVelocity, 0) \
    X (filterDecay, FilterDecay, 0) \
    X (decayRelease, DecayRelease, 0) \
    X (decayHold, DecayHold, 0) \
    X (flamCount, FlamCount, 0) \
    X (flamRate, FlamRate, 0) \
    X (level, Level, 0) \
    X (pan, Pan, 0) \
    X (fx, Fx, 0)

#define MIVU_SHAKER_PATCH_PARAMETERS(X) \
    X (shakerMode, ShakerMode, 0) \
    X (velocityResponse, VelocityResponse, 0) \
    X (shakeResponse, ShakeResponse, 0) \
    X (pitch, Pitch, 0) \
    X (resonance, Resonance, 0) \
    X (density, Density, 0) \
    X (decay, Decay, 0) \
    X (level, Level, 0) \
    X (pan, Pan, 0) \
    X (fx, Fx, 0)

#define MIVU_SYNTH_PATCH_PARAMETERS(X) \
    X (synthMode, SynthMode, 0) \
    X (octave, Octave, 0) \
    X (osc1Multiplier, Osc1Multiplier, 0) \
    X (osc1Detune, Osc1Detune, 0) \
    X (osc1Mix, Osc1Mix, 0) \
    X (osc2Multiplier, Osc2Multiplier, 0) \
    X (osc2Detune, Osc2Detune, 0) \
    X (osc2Mix, Osc2Mix, 0) \
    X (ringMod, RingMod, 0) \
    X (noiseMix, NoiseMix, 0) \
    X (osc1Vibrato, Osc1Vibrato, 0) \
    X (osc2Vibrato, Osc2Vibrato, 0) \
    X (osc1Ramp1Start, Osc1Ramp1Start, 0) \
    X (osc1Ramp1End, Osc1Ramp1End, 0) \
    X (osc1Ramp1Time, Osc1Ramp1Time, 0) \
    X (osc1Ramp2Start, Osc1Ramp2Start, 0) \
    X (osc1Ramp2End, Osc1Ramp2End, 0) \
    X (osc1Ramp2Time, Osc1Ramp2Time, 0) \
    X (osc1Ramp3Start, Osc1Ramp3Start, 0) \
    X (osc1Ramp3End, Osc1Ramp3End, 0) \
    X (osc1Ramp3Time, Osc1Ramp3Time, 0) \
    X (osc2Ramp1Start, Osc2Ramp1Start, 0) \
    X (osc2Ramp1End, Osc2Ramp1End, 0) \
    X (osc2Ramp1Time, Osc2Ramp1Time, 0) \
    X (osc2Ramp2Start, Osc2Ramp2Start, 0) \
    X (osc2Ramp2End, Osc2Ramp2End, 0) \
    X (osc2Ramp2Time, Osc2Ramp2Time, 0) \
    X (osc2Ramp3Start, Osc2Ramp3Start, 0) \
    X (osc2Ramp3End, Osc2Ramp3End, 0) \
    X (osc2Ramp3Time, Osc2Ramp3Time, 0) \
    X (ampEnvAttack, AmpEnvAttack, 0) \
    X (ampEnvPeakVelocity, AmpEnvPeakVelocity, 0) \
    X (ampEnvDecay, AmpEnvDecay, 0) \
    X (ampEnvSustain, AmpEnvSustain, 0) \
    X (ampEnvSustainVelocity, AmpEnvSustainVelocity, 0) \
    X (ampEnvRelease, AmpEnvRelease, 0) \
    X (ampEnvReleaseVelocity, AmpEnvReleaseVelocity, 0) \
    X (filterEnvAttack, FilterEnvAttack, 0) \
    X (filterEnvPeakVelocity, FilterEnvPeakVelocity, 0) \
    X (filterEnvDecay, FilterEnvDecay, 0) \
    X (filterEnvSustain, FilterEnvSustain, 0) \
    X (filterEnvSustainVelocity, FilterEnvSustainVelocity, 0) \
    X (filterEnvRelease, FilterEnvRelease, 0) \
    X (filterEnvReleaseVelocity, FilterEnvReleaseVelocity, 0) \
    X (vca2EnvAttack, Vca2EnvAttack, 0) \
    X (vca2EnvPeakVelocity, Vca2EnvPeakVelocity, 0) \
    X (vca2EnvDecay, Vca2EnvDecay, 0) \
    X (vca2EnvSustain, Vca2EnvSustain, 0) \
    X (vca2EnvSustainVelocity, Vca2EnvSustainVelocity, 0) \
    X (vca2EnvRelease, Vca2EnvRelease, 0) \
    X (vca2EnvReleaseVelocity, Vca2EnvReleaseVelocity, 0) \
    X (envSelect, EnvSelect, 0) \
    X (wgMode, WgMode, 0) \
    X (wgPitch, WgPitch, 0) \
    X (wgRegeneration, WgRegeneration, 0) \
    X (wgDampOnHold, WgDampOnHold, 0) \
    X (wgDampOnRelease, WgDampOnRelease, 0) \
    X (wgMixBack, WgMixBack, 0) \
    X (wgMixForward, WgMixForward, 0) \
    X (wgLFOMod, WgLFOMod, 0) \
    X (filterMode, FilterMode, 0) \
    X (filterCutoff, FilterCutoff, 0) \
    X (filterCutoffKey, FilterCutoffKey, 0) \
    X (filterCutoffEnv, FilterCutoffEnv, 0) \
    X (filterResonance, FilterResonance, 0) \
    X (filterResonanceEnv, FilterResonanceEnv, 0) \
    X (lfoRate, LfoRate, 0) \
    X (lfoMode, LfoMode, 0) \
    X (outputLevel, OutputLevel, 0) \
    X (reverbLevel, ReverbLevel, 0) \
    X (delayLevel, DelayLevel, 0) \
    X (effectSelect, EffectSelect, 0) \
    X (effectDepth, EffectDepth, 0) \
    X (effectParam1, EffectParam1, 0) \
    X (effectParam2, EffectParam2, 0) \
    X (modSource1_1Destination, ModSource1_1Destination, 0) \
    X (modSource1_1Weight, ModSource1_1Weight, 0) \
    X (modSource1_2Destination, ModSource1_2Destination, 0) \
    X (modSource1_2Weight, ModSource1_2Weight, 0) \
    X (modSource1_3Destination, ModSource1_3Destination, 0) \
    X (modSource1_3Weight, ModSource1_3Weight, 0) \
    X (modSource2_1Destination, ModSource2_1Destination, 0) \
    X (modSource2_1Weight, ModSource2_1Weight, 0) \
    X (modSource2_2Destination, ModSource2_2Destination, 0) \
    X (modSource2_2Weight, ModSource2_2Weight, 0) \
    X (modSource2_3Destination, ModSource2_3Destination, 0) \
    X (modSource2_3Weight, ModSource2_3Weight, 0) \
    X (modSource3_1Destination, ModSource3_1Destination, 0) \
    X (modSource3_1Weight, ModSource3_1Weight, 0) \
    X (modSource3_2Destination, ModSource3_2Destination, 0) \
    X (modSource3_2Weight, ModSource3_2Weight, 0) \
    X (modSource3_3Destination, ModSource3_3Destination, 0) \
    X (modSource3_3Weight, ModSource3_3Weight, 0) \
    X (modSource4_1Destination, ModSource4_1Destination, 0) \
    X (modSource4_1Weight, ModSource4_1Weight, 0) \
    X (modSource4_2Destination, ModSource4_2Destination, 0) \
    X (modSource4_2Weight, ModSource4_2Weight, 0) \
    X (modSource4_3Destination, ModSource4_3Destination, 0) \
    X (modSource4_3Weight, ModSource4_3Weight, 0)

#define MIVU_MIXER_PATCH_PARAMETERS(X) \
    X (part1MixLevel, Part1MixLevel, 0) \
    X (part1MixPan, Part1MixPan, 0) \
    X (part1MixFxA, Part1MixFxA, 0) \
    X (part1MixFxB, Part1MixFxB, 0) \
    X (part2MixLevel, Part2MixLevel, 0) \
    X (part2MixPan, Part2MixPan, 0) \
    X (part2MixFxA, Part2MixFxA, 0) \
    X (part2MixFxB, Part2MixFxB, 0) \
    X (part3MixLevel, Part3MixLevel, 0) \
    X (part3MixPan, Part3MixPan, 0) \
    X (part3MixFxA, Part3MixFxA, 0) \
    X (part3MixFxB, Part3MixFxB, 0) \
    X (drumsLevel, DrumsLevel, 0) \
    X (drumsReverbLevel, DrumsReverbLevel, 0) \
    X (delayTime, DelayTime, 0) \
    X (delayLowCut, DelayLowCut, 0) \
    X (delayLowPass, DelayLowPass, 0) \
    X (delayFeedback, DelayFeedback, 0) \
    X (delayTempoSync, DelayTempoSync, 0) \
    X (delayLevel, DelayLevel, 0) \
    X (reverbMode, ReverbMode, 0) \
    X (reverbPreDelay, ReverbPreDelay, 0) \
    X (reverbTime, ReverbTime, 0) \
    X (reverbDamping, ReverbDamping, 0) \
    X (reverbLevel, ReverbLevel, 0)

struct PatchParameter
{
    const char* name;
    int defaultValue;
};

namespace PatchParameterTables
{
#define MIVU_PATCH_PARAMETER_ROW(name, Name, defaultValue) PatchParameter { #name, defaultValue },
    inline constexpr PatchParameter drumPatch[]    = { MIVU_DRUM_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_ROW) };
    inline constexpr PatchParameter cymbalPatch[]  = { MIVU_CYMBAL_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_ROW) };
    inline constexpr PatchParameter shakerPatch[]  = { MIVU_SHAKER_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_ROW) };
    inline constexpr PatchParameter synthPatch[]   = { MIVU_SYNTH_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_ROW) };
    inline constexpr PatchParameter mixerPatch[]   = { MIVU_MIXER_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_ROW) };
#undef MIVU_PATCH_PARAMETER_ROW

    // Guards the lists above: the callback name must be the property name
    // with its first letter in upper case.
    constexpr bool isCapitalised (const char* lower, const char* upper)
    {
        if (lower[0] == 0 || upper[0] != (lower[0] >= 'a' && lower[0] <= 'z' ? lower[0] - 'a' + 'A' : lower[0]))
            return false;

        for (std::size_t i = 1;; ++i)
        {
            if (lower[i] != upper[i])
                return false;
            if (lower[i] == 0)
                return true;
        }
    }

#define MIVU_PATCH_PARAMETER_CHECK(name, Name, defaultValue) \
    static_assert (isCapitalised (#name, #Name), #Name " must be " #name " capitalised"); \
    static_assert ((defaultValue) >= 0 && (defaultValue) <= 255, #name " default must be a byte");
    MIVU_DRUM_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_CHECK)
    MIVU_CYMBAL_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_CHECK)
    MIVU_SHAKER_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_CHECK)
    MIVU_SYNTH_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_CHECK)
    MIVU_MIXER_PATCH_PARAMETERS (MIVU_PATCH_PARAMETER_CHECK)
#undef MIVU_PATCH_PARAMETER_CHECK

    // Property ids of one table, in table order.
    template <std::size_t N>
    std::array<juce::Identifier, N> makeIds (const PatchParameter (&table)[N])
    {
        std::array<juce::Identifier, N> ids;
        for (std::size_t i = 0; i < N; ++i)
            ids[i] = juce::Identifier (table[i].name);
        return ids;
    }

    // Position of `id` in `ids`, -1 when it is not a parameter of the kind.
    // Identifiers are pooled, so this compares pointers.
    template <std::size_t N>
    int indexOf (const std::array<juce::Identifier, N>& ids, const juce::Identifier& id)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (ids[i] == id)
                return (int) i;
        return -1;
    }

    // A parameter travels as one byte: the low 8 bits of the stored int.
    inline juce::uint8 readByte (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return (juce::uint8) (ValueTreeWrapper::readValue<int> (tree, id) & 0xff);
    }

    template <std::size_t N>
    void writeDefaults (ValueTreeWrapper& target, const PatchParameter (&table)[N],
                        const std::array<juce::Identifier, N>& ids)
    {
        for (std::size_t i = 0; i < N; ++i)
            target.setValue<int> (table[i].defaultValue, ids[i], true);
    }

    // Copies every parameter of `source` into the target's tree in table
    // order. With `force` each write is announced even when unchanged.
    template <std::size_t N>
    void copyParameters (ValueTreeWrapper& target, const juce::ValueTree& source,
                         const std::array<juce::Identifier, N>& ids, bool force)
    {
        const ValueTreeWrapper::ScopedOnlyNotifyOnChange scope (target, ! force);

        for (const auto& id : ids)
            target.setValue<int> ((int) readByte (source, id), id, true);
    }
}
