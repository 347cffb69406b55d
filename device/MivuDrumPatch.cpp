#include "device/MivuDrumPatch.h"

MivuDrumPatch::MivuDrumPatch()
    : ValueTreeWrapper (DrumPatchId)
{
}

MivuDrumPatch::~MivuDrumPatch() = default;

const std::array<juce::Identifier, MivuDrumPatch::numParameters>& MivuDrumPatch::getParameterIds()
{
    static const auto ids = PatchParameterTables::makeIds (PatchParameterTables::drumPatch);
    return ids;
}

MivuDrumPatch::ParameterCallback& MivuDrumPatch::getParameterCallback (std::size_t index)
{
    static constexpr ParameterCallback MivuDrumPatch::*members[] = {
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &MivuDrumPatch::on##Name##Change,
        MIVU_DRUM_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_POINTER)
#undef MIVU_PATCH_CALLBACK_POINTER
    };
    static_assert (std::size (members) == numParameters);

    jassert (index < numParameters);
    return this->*members[index];
}

void MivuDrumPatch::copyProperties (MivuDrumPatch& source, bool force)
{
    PatchParameterTables::copyParameters (*this, source.getValueTree(), getParameterIds(), force);
}

void MivuDrumPatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    const int index = PatchParameterTables::indexOf (getParameterIds(), id);
    if (index < 0)
        return;

    if (auto& callback = getParameterCallback ((std::size_t) index))
        callback (PatchParameterTables::readByte (tree, id));
}

void MivuDrumPatch::initValueTree()
{
    PatchParameterTables::writeDefaults (*this, PatchParameterTables::drumPatch, getParameterIds());
}
