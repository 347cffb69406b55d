#include "device/MivuMixerPatch.h"

MivuMixerPatch::MivuMixerPatch()
    : PatchWrapper (MixerPatchId)
{
}

MivuMixerPatch::~MivuMixerPatch() = default;

MIVU_PATCH_CALLBACK_LOOKUP (MivuMixerPatch, MIVU_MIXER_PATCH_PARAMETERS)
