#include "device/MivuMixerPatch.h"

MivuMixerPatch::MivuMixerPatch()
    : ValueTreeWrapper (MixerPatchId)
{
}

MivuMixerPatch::~MivuMixerPatch() = default;

const std::array<juce::Identifier, MivuMixerPatch::numParameters>& MivuMixerPatch::getParameterIds()
{
    static const auto ids = PatchParameterTables::makeIds (PatchParameterTables::mixerPatch);
    return ids;
}

MivuMixerPatch::ParameterCallback& MivuMixerPatch::getParameterCallback (std::size_t index)
{
    static constexpr ParameterCallback MivuMixerPatch::*members[] = {
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &MivuMixerPatch::on##Name##Change,
        MIVU_MIXER_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_POINTER)
#undef MIVU_PATCH_CALLBACK_POINTER
    };
    static_assert (std::size (members) == numParameters);

    jassert (index < numParameters);
    return this->*members[index];
}

void MivuMixerPatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    const int index = PatchParameterTables::indexOf (getParameterIds(), id);
    if (index < 0)
        return;

    if (auto& callback = getParameterCallback ((std::size_t) index))
        callback (PatchParameterTables::readByte (tree, id));
}

void MivuMixerPatch::initValueTree()
{
    PatchParameterTables::writeDefaults (*this, PatchParameterTables::mixerPatch, getParameterIds());
}
