#pragma once

#include "content/ChildListWrapper.h"

#include <vector>

// The modifier slots of a preset or song part, in significant order: the
// raw list keeps it and the song comparison matches entries by position.
class ModifierList : public ChildListWrapper
{
public:
    inline static const juce::Identifier ModifierListId { "ModifierList" };

    ModifierList();
    ~ModifierList() override;

    // A new detached, empty list.
    static juce::ValueTree create();

    // Children of any type are visited; stops after the first false.
    void forEachModifier (const std::function<bool (juce::ValueTree)>& visit) const;

    int getNumActiveModifiers() const;

    // What reaches the device: the "modifierData" of the active entries, in
    // child order. Inactive entries stay in the list.
    std::vector<juce::String> getRawModifierList() const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModifierList)
};
