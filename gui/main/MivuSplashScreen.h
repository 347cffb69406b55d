#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The start-up cover of the main window: the dark device picture whose
// lights fade in; after about a second it hides itself for good and tells
// its owner. While it shows, clicks stop here.
class MivuSplashScreen : public juce::Component, private juce::Timer
{
public:
    MivuSplashScreen();
    ~MivuSplashScreen() override;

    std::function<void()> onFinished;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getLightsOpacity() const noexcept { return lightsOpacity; }
    juce::Rectangle<float> getMainArea() const noexcept { return mainArea; }
    juce::Rectangle<float> getLightsArea() const noexcept { return lightsArea; }

private:
    void timerCallback() override;

    float lightsOpacity = 0.1f;
    const float opacityStep = 0.3f / 7.0f;
    float remainingDelay = 500.0f;
    const float delayStep = 200.0f / 3.0f;
    std::unique_ptr<juce::Drawable> mainPicture;
    std::unique_ptr<juce::Drawable> lightsPicture;
    juce::Rectangle<float> mainArea;
    juce::Rectangle<float> lightsArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuSplashScreen)
};
