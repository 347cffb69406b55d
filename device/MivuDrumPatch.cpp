#include "device/MivuDrumPatch.h"

MivuDrumPatch::MivuDrumPatch()
    : PatchWrapper (DrumPatchId)
{
}

MivuDrumPatch::~MivuDrumPatch() = default;

MIVU_PATCH_CALLBACK_LOOKUP (MivuDrumPatch, MIVU_DRUM_PATCH_PARAMETERS)

void MivuDrumPatch::copyProperties (MivuDrumPatch& source, bool force)
{
    copyParametersFrom (source.getValueTree(), force);
}
