#include "device/MivuShakerPatch.h"

MivuShakerPatch::MivuShakerPatch()
    : PatchWrapper (ShakerPatchId)
{
}

MivuShakerPatch::~MivuShakerPatch() = default;

MIVU_PATCH_CALLBACK_LOOKUP (MivuShakerPatch, MIVU_SHAKER_PATCH_PARAMETERS)

void MivuShakerPatch::copyProperties (MivuShakerPatch& source, bool force)
{
    copyParametersFrom (source.getValueTree(), force);
}
