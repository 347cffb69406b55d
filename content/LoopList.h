#pragma once

#include "content/ChildListWrapper.h"

#include <juce_graphics/juce_graphics.h>

// The loops of one mode, in the order they were created.
class LoopList : public ChildListWrapper
{
public:
    inline static const juce::Identifier LoopListId { "LoopList" };
    inline static const juce::Identifier ModePropertyId { "mode" };

    LoopList();
    ~LoopList() override;

    // Appends a new loop with these details and the time signature 4/4; a
    // wrapper that holds no list drops it.
    void createNewLoop (juce::String name, double length, double tempo, juce::String key,
                        juce::String tags, juce::String description, juce::Image coverImage);

    std::function<void (juce::String)> onModeChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LoopList)
};
