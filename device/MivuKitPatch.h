#pragma once

#include "device/MivuCymbalPatch.h"
#include "device/MivuDrumPatch.h"
#include "device/MivuShakerPatch.h"
#include "foundation/ValueTreeWrapper.h"

#include <array>

// The drum kit ("KitPatch"): five drums and three cymbals told apart by
// "index", and one shaker. The kit holds no parameters of its own; each
// child is reached through a member wrapper bound to it by type and index.
class MivuKitPatch : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier KitPatchId { "KitPatch" };
    inline static const juce::Identifier IndexPropertyId { "index" };

    static constexpr int numDrums = 5;
    static constexpr int numCymbals = 3;

    MivuKitPatch();
    ~MivuKitPatch() override;

    // Copies every parameter of `source`, drums 0 to 4 and cymbals 0 to 2
    // each from the source's child of the same index, then the shaker.
    // With `force` unchanged values are announced too.
    void copyProperties (MivuKitPatch& source, bool force);

    std::array<MivuDrumPatch, numDrums> drumPatches;
    std::array<MivuCymbalPatch, numCymbals> cymbalPatches;
    MivuShakerPatch shakerPatch;

protected:
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuKitPatch)
};
