#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <set>

// The complete sound of one device part ("PresetEntry"): patch, tuning,
// modifiers, seekers, curves and pattern slots with name, description, tags
// and cover. A preset file is the XML form of exactly one such tree.
class PresetEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier PresetEntryId { "PresetEntry" };
    inline static const juce::Identifier UuidPropertyId { "uuid" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier DescriptionPropertyId { "description" };
    inline static const juce::Identifier TagListPropertyId { "tagList" };
    inline static const juce::Identifier CoverImagePropertyId { "coverImage" };
    inline static const juce::Identifier ReadOnlyPropertyId { "readOnly" };
    inline static const juce::Identifier SoundPresetChildId { "SoundPreset" };

    PresetEntry();
    ~PresetEntry() override;

    // Rebuilds `tags` from "tagList": cut at every comma, each piece trimmed,
    // duplicates collapsed, an empty piece kept as the empty tag.
    void parseTagList();

    // Decoded afresh on every call; a null image when there is none.
    juce::Image getCoverImage() const;

    // Brings a preset tree read from a file up to the current shape in
    // place. True when anything was added or repaired.
    static bool updateStructure (juce::ValueTree preset);

    std::function<void (juce::String)> onNameChange;
    std::function<void (juce::String)> onDescriptionChange;
    std::function<void (juce::String)> onUuidChange;
    std::function<void (juce::String)> onTagListChange;
    std::function<void (juce::Image)> onCoverImageChange;

    std::set<juce::String> tags;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetEntry)
};
