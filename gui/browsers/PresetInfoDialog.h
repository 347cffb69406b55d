#pragma once

#include "content/PresetEntry.h"
#include "device/MivuProperties.h"
#include "gui/dialogs/InfoDialogBase.h"
#include "gui/widgets/DragScrollableText.h"

// A preset's card: its name, cover, tags and scrollable description, and
// "LOAD", enabled exactly while the device is connected.
class PresetInfoDialog : public InfoDialogBase
{
public:
    PresetInfoDialog (juce::ValueTree preset, juce::ValueTree runtimeRoot, std::function<void()> load);
    ~PresetInfoDialog() override;

    inline static const juce::String goneText { "This preset is no longer in the library." };

    juce::Colour titleColour { 0xffffffff };
    juce::Colour bodyColour { 0xbfffffff };
    PresetEntry presetEntry;
    MivuProperties deviceProperties;
    DragScrollableText description;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.5f; }
    float getRelativeDialogWidth() override { return 0.8f; }
    float getMaximumWidth() override { return 600.0f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoDialog)
};
