#pragma once

#include "content/ChildListWrapper.h"

// The presets of one mode, sorted by name by the preset folder manager.
class PresetList : public ChildListWrapper
{
public:
    inline static const juce::Identifier PresetListId { "PresetList" };
    inline static const juce::Identifier ModePropertyId { "mode" };

    PresetList();
    ~PresetList() override;

    juce::String getMode() const;

    std::function<void (juce::String)> onModeChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetList)
};
