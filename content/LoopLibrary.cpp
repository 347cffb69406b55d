#include "content/LoopLibrary.h"

#include "content/LoopList.h"
#include "device/MivuMode.h"

LoopLibrary::LoopLibrary()
    : ChildListWrapper (LoopLibraryId)
{
}

LoopLibrary::~LoopLibrary() = default;

void LoopLibrary::initValueTree()
{
    setValue<juce::String> ({}, LocationPropertyId, true);

    for (const auto& mode : MivuMode::modeData)
    {
        LoopList list;
        list.init ({}, true);
        list.setValue<juce::String> (mode.name, LoopList::ModePropertyId, true);
        valueTree.appendChild (list.getValueTree(), nullptr);
    }
}

void LoopLibrary::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == valueTree && id == LocationPropertyId)
        dispatchValue (onLocationChange, tree, id);
}
