#pragma once

#include "device/PatchWrapper.h"

// The device's mix: levels, pans and effect sends of the parts and the
// delay and reverb settings ("MixerPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuMixerPatch : public PatchWrapper<MivuMixerPatch, std::size (PatchParameterTables::mixerPatch), PatchParameterTables::mixerPatch>
{
public:
    inline static const juce::Identifier MixerPatchId { "MixerPatch" };

    MivuMixerPatch();
    ~MivuMixerPatch() override;

    MIVU_PATCH_CALLBACK_MEMBERS (MIVU_MIXER_PATCH_PARAMETERS)

    // The callback of the parameter at index in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

private:
    JUCE_DECLARE_NON_COPYABLE (MivuMixerPatch)
};
