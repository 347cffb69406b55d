#include "content/LoopList.h"

#include "content/LoopEntry.h"

LoopList::LoopList()
    : ChildListWrapper (LoopListId)
{
}

LoopList::~LoopList() = default;

void LoopList::initValueTree()
{
    setValue<juce::String> ({}, ModePropertyId, true);
}

void LoopList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == valueTree && id == ModePropertyId)
        dispatchValue (onModeChange, tree, id);
}

void LoopList::createNewLoop (juce::String name, double length, double tempo, juce::String key,
                              juce::String tags, juce::String description, juce::Image coverImage)
{
    juce::ValueTree created;

    {
        LoopEntry loop;
        loop.init ({}, true);
        loop.setValue<juce::String> (name, LoopEntry::NamePropertyId, true);
        loop.setValue<double> (length, LoopEntry::LengthPropertyId, true);
        loop.setValue<double> (tempo, LoopEntry::TempoPropertyId, true);
        loop.setTimeSignature (4, 4);
        loop.setValue<juce::String> (key, LoopEntry::KeyPropertyId, true);
        loop.setTagList (tags);
        loop.setValue<juce::String> (description, LoopEntry::DescriptionPropertyId, true);
        loop.setCoverImage (coverImage);
        created = loop.getValueTree();
    }

    if (valueTree.isValid())
        valueTree.appendChild (created, nullptr);
}
