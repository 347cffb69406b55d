#include "device/MivuSynthPatch.h"

MivuSynthPatch::MivuSynthPatch()
    : ValueTreeWrapper (SynthPatchId)
{
}

MivuSynthPatch::~MivuSynthPatch() = default;

const std::array<juce::Identifier, MivuSynthPatch::numParameters>& MivuSynthPatch::getParameterIds()
{
    static const auto ids = PatchParameterTables::makeIds (PatchParameterTables::synthPatch);
    return ids;
}

MivuSynthPatch::ParameterCallback& MivuSynthPatch::getParameterCallback (std::size_t index)
{
    static constexpr ParameterCallback MivuSynthPatch::*members[] = {
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &MivuSynthPatch::on##Name##Change,
        MIVU_SYNTH_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_POINTER)
#undef MIVU_PATCH_CALLBACK_POINTER
    };
    static_assert (std::size (members) == numParameters);

    jassert (index < numParameters);
    return this->*members[index];
}

juce::String MivuSynthPatch::getMode (const juce::ValueTree& tree)
{
    return tree.getProperty (ModePropertyId).toString();
}

void MivuSynthPatch::copyProperties (MivuSynthPatch& source, bool force)
{
    PatchParameterTables::copyParameters (*this, source.getValueTree(), getParameterIds(), force);
}

void MivuSynthPatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    const int index = PatchParameterTables::indexOf (getParameterIds(), id);
    if (index < 0)
        return;

    if (auto& callback = getParameterCallback ((std::size_t) index))
        callback (PatchParameterTables::readByte (tree, id));
}

void MivuSynthPatch::initValueTree()
{
    setValue<juce::String> ({}, ModePropertyId, true);
    PatchParameterTables::writeDefaults (*this, PatchParameterTables::synthPatch, getParameterIds());
}
