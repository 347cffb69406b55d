#include "device/MivuShakerPatch.h"

MivuShakerPatch::MivuShakerPatch()
    : ValueTreeWrapper (ShakerPatchId)
{
}

MivuShakerPatch::~MivuShakerPatch() = default;

const std::array<juce::Identifier, MivuShakerPatch::numParameters>& MivuShakerPatch::getParameterIds()
{
    static const auto ids = PatchParameterTables::makeIds (PatchParameterTables::shakerPatch);
    return ids;
}

MivuShakerPatch::ParameterCallback& MivuShakerPatch::getParameterCallback (std::size_t index)
{
    static constexpr ParameterCallback MivuShakerPatch::*members[] = {
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &MivuShakerPatch::on##Name##Change,
        MIVU_SHAKER_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_POINTER)
#undef MIVU_PATCH_CALLBACK_POINTER
    };
    static_assert (std::size (members) == numParameters);

    jassert (index < numParameters);
    return this->*members[index];
}

void MivuShakerPatch::copyProperties (MivuShakerPatch& source, bool force)
{
    PatchParameterTables::copyParameters (*this, source.getValueTree(), getParameterIds(), force);
}

void MivuShakerPatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    const int index = PatchParameterTables::indexOf (getParameterIds(), id);
    if (index < 0)
        return;

    if (auto& callback = getParameterCallback ((std::size_t) index))
        callback (PatchParameterTables::readByte (tree, id));
}

void MivuShakerPatch::initValueTree()
{
    PatchParameterTables::writeDefaults (*this, PatchParameterTables::shakerPatch, getParameterIds());
}
