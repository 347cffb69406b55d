#include "content/PresetList.h"

PresetList::PresetList()
    : ChildListWrapper (PresetListId)
{
}

PresetList::~PresetList() = default;

juce::String PresetList::getMode() const
{
    return readValue<juce::String> (valueTree, ModePropertyId);
}

void PresetList::initValueTree()
{
    setValue<juce::String> ({}, ModePropertyId, true);
}

void PresetList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // Presets below have a "mode" of their own in some stored files.
    if (tree == valueTree && id == ModePropertyId)
        dispatchValue (onModeChange, tree, id);
}
