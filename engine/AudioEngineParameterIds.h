#pragma once

#include "device/MivuCymbalPatch.h"
#include "device/MivuDrumPatch.h"
#include "device/MivuKitPatch.h"
#include "device/MivuShakerPatch.h"

#include <juce_core/juce_core.h>

// The audio-engine id of each patch parameter, from one place. A part's
// parameters are numbered in the order of its patch table (the kit: drums 0
// to 4, cymbals 0 to 2, then the shaker), and each part has its own block of
// ids so that the device can tell the parts apart. The device's own numbers
// replace these here when they are known.
struct AudioEngineParameterIds
{
    static constexpr juce::uint16 partBlockSize = 0x0400;

    static constexpr juce::uint16 get (int part, std::size_t indexInPart) noexcept
    {
        return (juce::uint16) (part * partBlockSize + (int) indexInPart);
    }

    static constexpr std::size_t kitDrumIndex (int drum, std::size_t parameter) noexcept
    {
        return (std::size_t) drum * MivuDrumPatch::numParameters + parameter;
    }

    static constexpr std::size_t kitCymbalIndex (int cymbal, std::size_t parameter) noexcept
    {
        return (std::size_t) MivuKitPatch::numDrums * MivuDrumPatch::numParameters
             + (std::size_t) cymbal * MivuCymbalPatch::numParameters + parameter;
    }

    static constexpr std::size_t kitShakerIndex (std::size_t parameter) noexcept
    {
        return (std::size_t) MivuKitPatch::numDrums * MivuDrumPatch::numParameters
             + (std::size_t) MivuKitPatch::numCymbals * MivuCymbalPatch::numParameters + parameter;
    }
};
