#include "gui/tutorials/WelcomeOptionButton.h"

namespace WelcomeScreen
{
    WelcomeOptionButton::WelcomeOptionButton (const juce::String& textToUse) : text (textToUse)
    {
        setButtonText (text);
    }

    void WelcomeOptionButton::resized()
    {
        const float h = (float) getHeight();
        pill = { 1.0f, 1.0f, std::max (0.0f, (float) getWidth() - 2.0f), std::max (0.0f, h - 2.0f) };
        cornerSize = 0.5f * h;
        textHeight = 0.4f * h;
    }

    void WelcomeOptionButton::paint (juce::Graphics& g)
    {
        g.setColour (fillColour);
        g.fillRoundedRectangle (pill, cornerSize);

        g.setColour (textColour);
        g.setFont (g.getCurrentFont().withHeight (textHeight));
        g.drawText (text, pill, juce::Justification::centred, true);
    }
}
