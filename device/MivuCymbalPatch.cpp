#include "device/MivuCymbalPatch.h"

MivuCymbalPatch::MivuCymbalPatch()
    : PatchWrapper (CymbalPatchId)
{
}

MivuCymbalPatch::~MivuCymbalPatch() = default;

MIVU_PATCH_CALLBACK_LOOKUP (MivuCymbalPatch, MIVU_CYMBAL_PATCH_PARAMETERS)

void MivuCymbalPatch::copyProperties (MivuCymbalPatch& source, bool force)
{
    copyParametersFrom (source.getValueTree(), force);
}
