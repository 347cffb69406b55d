#pragma once

#include "device/PatchParameterTables.h"
#include "foundation/ValueTreeWrapper.h"

#include <array>
#include <functional>

// The device's mix: levels, pans and effect sends of the parts and the
// delay and reverb settings ("MixerPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuMixerPatch : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MixerPatchId { "MixerPatch" };

    static constexpr std::size_t numParameters = std::size (PatchParameterTables::mixerPatch);

    using ParameterCallback = std::function<void (juce::uint8)>;

    MivuMixerPatch();
    ~MivuMixerPatch() override;

#define MIVU_PATCH_CALLBACK_MEMBER(name, Name, defaultValue) ParameterCallback on##Name##Change;
    MIVU_MIXER_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_MEMBER)
#undef MIVU_PATCH_CALLBACK_MEMBER

    // Property ids in table order.
    static const std::array<juce::Identifier, numParameters>& getParameterIds();

    // The callback of the parameter at `index` in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuMixerPatch)
};
