#pragma once

#include "gui/settings/SelectorModeButton.h"
#include "gui/settings/SettingEntryComponentElement.h"

#include <memory>
#include <vector>

// What the MIDI mode and the connection selectors share: a row of pills of
// which one is lit, each taking its share of the width. A click on a pill, or
// switching it on from outside with notification, lights it alone and
// reports its index; switching on a lit pill reports nothing.
class ModeSelectorBase : public SettingEntryComponentElement
{
public:
    ~ModeSelectorBase() override;

    std::vector<float> buttonWidths { 0.2f, 0.4f, 0.4f };
    std::vector<std::unique_ptr<SelectorModeButton>> buttons;

    void resized() override;

protected:
    ModeSelectorBase (const juce::String& namePrefix, const juce::StringArray& texts);

    virtual void selected (int index) = 0;

private:
    void select (SelectorModeButton* button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelectorBase)
};
