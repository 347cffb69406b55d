#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/LoopTrimComponent.h"
#include "gui/widgets/FadeListHorizontalComponent.h"
#include "gui/widgets/FadeListVerticalComponent.h"
#include "gui/widgets/ModeSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The loop editor view: the active mode's selector, the trim ring between
// the pitch and speed lists, the quantisation list under it, and "< Back"
// to the home view. Its selections live here only; nothing reads them yet.
class LoopEditContentComponent : public juce::Component
{
public:
    static inline const juce::Colour labelColour { 0xffd3d3d3 };

    LoopEditContentComponent();
    ~LoopEditContentComponent() override;

    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton backButton { "< Back" };
    ModeSelector modeSelector;
    LoopTrimComponent trimRing;
    juce::Label pitchLabel { {}, "Pitch" };
    FadeListVerticalComponent pitchList;
    juce::Label speedLabel { {}, "Speed" };
    FadeListVerticalComponent speedList;
    juce::Label quantizationLabel { {}, "Quantization" };
    FadeListHorizontalComponent quantizationList;

private:
    UiProperties uiProperties;
    MivuProperties deviceProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopEditContentComponent)
};
