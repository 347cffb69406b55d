#pragma once

#include "device/PatchWrapper.h"

// One cymbal of the kit ("CymbalPatch", "index" 0 to 2 inside a "KitPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuCymbalPatch : public PatchWrapper<MivuCymbalPatch, std::size (PatchParameterTables::cymbalPatch), PatchParameterTables::cymbalPatch>
{
public:
    inline static const juce::Identifier CymbalPatchId { "CymbalPatch" };

    MivuCymbalPatch();
    ~MivuCymbalPatch() override;

    MIVU_PATCH_CALLBACK_MEMBERS (MIVU_CYMBAL_PATCH_PARAMETERS)

    // The callback of the parameter at index in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

    // Copies every parameter (low 8 bits) from source, announcing each
    // write to every listener; with force unchanged values are announced too.
    void copyProperties (MivuCymbalPatch& source, bool force);

private:
    JUCE_DECLARE_NON_COPYABLE (MivuCymbalPatch)
};
