#pragma once

#include "device/PatchParameterTables.h"
#include "foundation/ValueTreeWrapper.h"

#include <array>
#include <functional>

// One cymbal of the kit ("CymbalPatch", "index" 0 to 2 inside a "KitPatch").
// Every parameter is an int holding one byte; each has a callback that gets
// the low 8 bits of the stored value when the parameter changes in this
// wrapper's own tree.
class MivuCymbalPatch : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier CymbalPatchId { "CymbalPatch" };

    static constexpr std::size_t numParameters = std::size (PatchParameterTables::cymbalPatch);

    using ParameterCallback = std::function<void (juce::uint8)>;

    MivuCymbalPatch();
    ~MivuCymbalPatch() override;

#define MIVU_PATCH_CALLBACK_MEMBER(name, Name, defaultValue) ParameterCallback on##Name##Change;
    MIVU_CYMBAL_PATCH_PARAMETERS (MIVU_PATCH_CALLBACK_MEMBER)
#undef MIVU_PATCH_CALLBACK_MEMBER

    // Property ids in table order.
    static const std::array<juce::Identifier, numParameters>& getParameterIds();

    // The callback of the parameter at `index` in table order.
    ParameterCallback& getParameterCallback (std::size_t index);

    // Copies every parameter (low 8 bits) from `source`, announcing each
    // write to every listener; with `force` unchanged values are announced too.
    void copyProperties (MivuCymbalPatch& source, bool force);

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuCymbalPatch)
};
