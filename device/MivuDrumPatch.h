#pragma once

#include "device/PatchWrapper.h"

// One drum of the kit ("DrumPatch", "index" 0 to 4 inside a "KitPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuDrumPatch : public PatchWrapper<MivuDrumPatch, std::size (PatchParameterTables::drumPatch), PatchParameterTables::drumPatch>
{
public:
    inline static const juce::Identifier DrumPatchId { "DrumPatch" };

    MivuDrumPatch();
    ~MivuDrumPatch() override;

    MIVU_PATCH_CALLBACK_MEMBERS (MIVU_DRUM_PATCH_PARAMETERS)

    // The callback of the parameter at index in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

    // Copies every parameter (low 8 bits) from source, announcing each
    // write to every listener; with force unchanged values are announced too.
    void copyProperties (MivuDrumPatch& source, bool force);

private:
    JUCE_DECLARE_NON_COPYABLE (MivuDrumPatch)
};
