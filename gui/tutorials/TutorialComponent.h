#pragma once

#include "gui/video/VideoRoundCornerInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the tutorials overlay until its pages are built: the
// overlay's background, with the same construction the main component
// relies on. The real overlay replaces this file.
class TutorialComponent : public juce::Component
{
public:
    inline static const juce::Colour gradientTop { 0xff434343 };
    inline static const juce::Colour gradientBottom { 0xff2d2d2d };

    TutorialComponent (juce::ValueTree runtimeRoot, bool narrowLayout, bool growOnPlay,
                       const VideoRoundCornerInfo& cornerInfo);
    ~TutorialComponent() override;

    void paint (juce::Graphics& g) override;

private:
    VideoRoundCornerInfo cornerInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialComponent)
};
