#include "device/MivuKitPatch.h"

#include "foundation/ValueTreeHelpers.h"

MivuKitPatch::MivuKitPatch()
    : ValueTreeWrapper (KitPatchId)
{
}

MivuKitPatch::~MivuKitPatch() = default;

void MivuKitPatch::copyProperties (MivuKitPatch& source, bool force)
{
    for (int i = 0; i < numDrums; ++i)
        drumPatches[(size_t) i].copyProperties (source.drumPatches[(size_t) i], force);

    for (int i = 0; i < numCymbals; ++i)
        cymbalPatches[(size_t) i].copyProperties (source.cymbalPatches[(size_t) i], force);

    shakerPatch.copyProperties (source.shakerPatch, force);
}

void MivuKitPatch::initValueTree()
{
    // Each child is made detached with its defaults, given its index and
    // appended; the member keeps wrapping it, so writes through a fresh kit's
    // members land in its own children.
    auto addIndexedChild = [this] (ValueTreeWrapper& member, int index)
    {
        member.init ({}, true);
        auto child = member.getValueTree();
        child.setProperty (IndexPropertyId, index, nullptr);
        valueTree.appendChild (child, nullptr);
    };

    for (int i = 0; i < numDrums; ++i)
        addIndexedChild (drumPatches[(size_t) i], i);

    for (int i = 0; i < numCymbals; ++i)
        addIndexedChild (cymbalPatches[(size_t) i], i);

    shakerPatch.init ({}, true);
    valueTree.appendChild (shakerPatch.getValueTree(), nullptr);
}

void MivuKitPatch::processValueTree()
{
    auto childOf = [this] (const juce::Identifier& type, int index)
    {
        return ValueTreeHelpers::findChild (valueTree, [&] (juce::ValueTree child)
        {
            return child.hasType (type) && child.hasProperty (IndexPropertyId)
                   && (int) child.getProperty (IndexPropertyId) == index;
        });
    };

    // A missing child leaves its member as it was.
    for (int i = 0; i < numDrums; ++i)
        drumPatches[(size_t) i].wrap (childOf (MivuDrumPatch::DrumPatchId, i));

    for (int i = 0; i < numCymbals; ++i)
        cymbalPatches[(size_t) i].wrap (childOf (MivuCymbalPatch::CymbalPatchId, i));

    shakerPatch.wrap (valueTree.getChildWithName (MivuShakerPatch::ShakerPatchId));
}
