#pragma once

#include "device/PatchWrapper.h"

// The shaker of the kit (one "ShakerPatch" inside a "KitPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuShakerPatch : public PatchWrapper<MivuShakerPatch, std::size (PatchParameterTables::shakerPatch), PatchParameterTables::shakerPatch>
{
public:
    inline static const juce::Identifier ShakerPatchId { "ShakerPatch" };

    MivuShakerPatch();
    ~MivuShakerPatch() override;

    MIVU_PATCH_CALLBACK_MEMBERS (MIVU_SHAKER_PATCH_PARAMETERS)

    // The callback of the parameter at index in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

    // Copies every parameter (low 8 bits) from source, announcing each
    // write to every listener; with force unchanged values are announced too.
    void copyProperties (MivuShakerPatch& source, bool force);

private:
    JUCE_DECLARE_NON_COPYABLE (MivuShakerPatch)
};
