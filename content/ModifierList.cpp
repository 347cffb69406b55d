#include "content/ModifierList.h"

#include "content/ModifierEntry.h"

ModifierList::ModifierList()
    : ChildListWrapper (ModifierListId)
{
}

ModifierList::~ModifierList() = default;

juce::ValueTree ModifierList::create()
{
    ModifierList list;
    list.init ({}, true);
    return list.getValueTree();
}

void ModifierList::initValueTree() {}

void ModifierList::forEachModifier (const std::function<bool (juce::ValueTree)>& visit) const
{
    forEachChild (visit);
}

int ModifierList::getNumActiveModifiers() const
{
    int count = 0;
    forEachModifier ([&count] (juce::ValueTree child)
    {
        if (ModifierEntry::isActive (child))
            ++count;
        return true;
    });
    return count;
}

std::vector<juce::String> ModifierList::getRawModifierList() const
{
    std::vector<juce::String> texts;
    forEachModifier ([&texts] (juce::ValueTree child)
    {
        if (ModifierEntry::isActive (child))
        {
            ModifierEntry entry;
            entry.wrap (child);
            texts.push_back (readValue<juce::String> (entry.getValueTree(), ModifierEntry::ModifierDataPropertyId));
        }
        return true;
    });
    return texts;
}
