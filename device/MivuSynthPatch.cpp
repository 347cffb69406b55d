#include "device/MivuSynthPatch.h"

MivuSynthPatch::MivuSynthPatch()
    : PatchWrapper (SynthPatchId)
{
}

MivuSynthPatch::~MivuSynthPatch() = default;

MIVU_PATCH_CALLBACK_LOOKUP (MivuSynthPatch, MIVU_SYNTH_PATCH_PARAMETERS)

juce::String MivuSynthPatch::getMode (const juce::ValueTree& tree)
{
    return tree.getProperty (ModePropertyId).toString();
}

void MivuSynthPatch::copyProperties (MivuSynthPatch& source, bool force)
{
    copyParametersFrom (source.getValueTree(), force);
}

void MivuSynthPatch::initValueTree()
{
    setValue<juce::String> ({}, ModePropertyId, true);
    PatchWrapper::initValueTree();
}
