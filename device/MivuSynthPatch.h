#pragma once

#include "device/PatchWrapper.h"

// The sound of one melodic part ("SynthPatch"); "mode" names the part.
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuSynthPatch : public PatchWrapper<MivuSynthPatch, std::size (PatchParameterTables::synthPatch), PatchParameterTables::synthPatch>
{
public:
    inline static const juce::Identifier SynthPatchId { "SynthPatch" };
    inline static const juce::Identifier ModePropertyId { "mode" };

    MivuSynthPatch();
    ~MivuSynthPatch() override;

    MIVU_PATCH_CALLBACK_MEMBERS (MIVU_SYNTH_PATCH_PARAMETERS)

    // The callback of the parameter at index in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

    // The part name held in "mode"; empty for an invalid tree or none.
    static juce::String getMode (const juce::ValueTree& tree);

    // Copies every parameter (low 8 bits) from source, announcing each
    // write to every listener; with force unchanged values are announced too.
    void copyProperties (MivuSynthPatch& source, bool force);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuSynthPatch)
};
