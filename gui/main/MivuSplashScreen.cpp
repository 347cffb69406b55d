#include "gui/main/MivuSplashScreen.h"

#include "gui/widgets/MivuColors.h"

#include "BinaryData.h"

MivuSplashScreen::MivuSplashScreen()
    : mainPicture (juce::Drawable::createFromImageData (BinaryData::SplashScreenMain_svg, (size_t) BinaryData::SplashScreenMain_svgSize)),
      lightsPicture (juce::Drawable::createFromImageData (BinaryData::SplashScreenLights_svg, (size_t) BinaryData::SplashScreenLights_svgSize))
{
    setName ("MivuSplashScreen");
    setAlwaysOnTop (true);
    // It fills itself: nothing beneath is painted again at every tick.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    startTimer (33);
}

MivuSplashScreen::~MivuSplashScreen()
{
    stopTimer();
}

void MivuSplashScreen::timerCallback()
{
    if (remainingDelay > 0.0f)
    {
        remainingDelay -= delayStep;
    }
    else if (lightsOpacity < 1.0f)
    {
        lightsOpacity = juce::jmin (1.0f, lightsOpacity + opacityStep);
    }
    else
    {
        stopTimer();
        setVisible (false);

        if (onFinished)
            onFinished();

        return;
    }

    repaint();
}

void MivuSplashScreen::resized()
{
    if (mainPicture == nullptr)
        return;

    const auto own = mainPicture->getDrawableBounds();
    const float side = 0.8f * juce::jmin (own.getWidth(), own.getHeight());

    mainArea = { (float) (getWidth() / 2) - side / 2.0f, (float) (getHeight() / 2) - side / 2.0f, side, side };
    lightsArea = mainArea.reduced (juce::jmin (0.282f * side, side / 2.0f));
}

void MivuSplashScreen::paint (juce::Graphics& g)
{
    g.fillAll (MivuColors::DarkModeBackground);

    if (mainPicture == nullptr || mainArea.isEmpty())
        return;

    mainPicture->drawWithin (g, mainArea, juce::RectanglePlacement::centred, 1.0f);

    if (lightsPicture != nullptr)
        lightsPicture->drawWithin (g, lightsArea, juce::RectanglePlacement::centred, lightsOpacity);
}
