#include "device/MivuCymbalPatch.h"

MivuCymbalPatch::MivuCymbalPatch()
    : ValueTreeWrapper (CymbalPatchId)
{
}

MivuCymbalPatch::~MivuCymbalPatch() = default;

const std::array<juce::Identifier, MivuCymbalPatch::numParameters>& MivuCymbalPatch::getParameterIds()
{
    static const auto ids = PatchParameterTables::makeIds (PatchParameterTables::cymbalPatch);
    return ids;
}

MivuCymbalPatch::ParameterCallback& MivuCymbalPatch::getParameterCallback (std::size_t index)
{
    static constexpr ParameterCallback MivuCymbalPatch::*members[] = {
#define MIVU_PATCH_CALLBACK_POINTER(name, Name, defaultValue) &MivuCymbalPatch::on##Name##Change,
        MIVU_CYMBAL_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_POINTER)
#undef MIVU_PATCH_CALLBACK_POINTER
    };
    static_assert (std::size (members) == numParameters);

    jassert (index < numParameters);
    return this->*members[index];
}

void MivuCymbalPatch::copyProperties (MivuCymbalPatch& source, bool force)
{
    PatchParameterTables::copyParameters (*this, source.getValueTree(), getParameterIds(), force);
}

void MivuCymbalPatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    const int index = PatchParameterTables::indexOf (getParameterIds(), id);
    if (index < 0)
        return;

    if (auto& callback = getParameterCallback ((std::size_t) index))
        callback (PatchParameterTables::readByte (tree, id));
}

void MivuCymbalPatch::initValueTree()
{
    PatchParameterTables::writeDefaults (*this, PatchParameterTables::cymbalPatch, getParameterIds());
}
