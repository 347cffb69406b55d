#include "gui/main/FullScreenLoadingOverlay.h"

#include "gui/widgets/MivuFonts.h"

FullScreenLoadingOverlay::FullScreenLoadingOverlay()
{
    setName ("FullScreenLoadingOverlay");
    addAndMakeVisible (waitingAnimation);
    waitingAnimation.progress = phase;
    startTimer (33);
}

FullScreenLoadingOverlay::~FullScreenLoadingOverlay()
{
    stopTimer();
}

void FullScreenLoadingOverlay::init (juce::ValueTree runtimeRoot)
{
    mivuProperties.onProgressMessageChange = [this] (juce::String text)
    {
        message = text;
        repaint();
    };

    mivuProperties.wrap (runtimeRoot);
    mivuProperties.startListening();
}

void FullScreenLoadingOverlay::timerCallback()
{
    phase += phaseStep;
    if (phase >= phaseLimit)
        phase = 0.0f;

    phase = juce::jlimit (0.0f, phaseLimit, phase);
    waitingAnimation.progress = phase;
}

void FullScreenLoadingOverlay::setIndicatorPlace (juce::Rectangle<int> picture, juce::Rectangle<int> keepClear)
{
    placedPicture = picture;
    placedClear = keepClear;
    resized();
    repaint();
}

void FullScreenLoadingOverlay::resized()
{
    if (! placedPicture.isEmpty())
    {
        const int side = juce::jmin (placedPicture.getWidth(), placedPicture.getHeight(), 130);
        waitingAnimation.setBounds (placedPicture.withSizeKeepingCentre (side, side));
        return;
    }

    const int side = (int) juce::jmin (0.4f * (float) getHeight(), 130.0f);
    waitingAnimation.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}

juce::Rectangle<int> FullScreenLoadingOverlay::getTextBand() const
{
    constexpr int bandHeight = 16;
    if (placedPicture.isEmpty())
        return { 0, waitingAnimation.getBottom() + 5, getWidth(), bandHeight };

    const auto clear = placedClear.getUnion (waitingAnimation.getBounds());
    int top = clear.getBottom() + 5;
    if (top + bandHeight > getHeight())
        top = clear.getY() - 5 - bandHeight;

    // Centred under the tile, as wide as the window.
    return { clear.getCentreX() - getWidth() / 2, top, getWidth(), bandHeight };
}

void FullScreenLoadingOverlay::paint (juce::Graphics& g)
{
    g.fillAll (veilColour);

    auto font = MivuGUI::MivuFonts::bodyFontBold();
    font.setHeight (17.5f);
    g.setFont (font);

    const auto band = getTextBand();
    g.setColour (shadowColour);
    g.drawText (message, band.translated (1, 1), juce::Justification::centred, true);
    g.setColour (juce::Colours::white);
    g.drawText (message, band, juce::Justification::centred, true);
}
