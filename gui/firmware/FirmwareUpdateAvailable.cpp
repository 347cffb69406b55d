#include "gui/firmware/FirmwareUpdateAvailable.h"

#include "gui/firmware/FirmwareVersionText.h"
#include "gui/widgets/MivuFonts.h"

FirmwareUpdateAvailable::FirmwareUpdateAvailable (juce::ValueTree runtimeRoot) : DialogBase (true)
{
    mivuProperties.wrap (runtimeRoot);
    mivuRuntimeProperties.wrap (runtimeRoot);
    FirmwareVersionText::repaintOnFeedArrival (mivuRuntimeProperties, *this);
    mivuRuntimeProperties.startListening();

    notNowButton.setButtonText ("NOT RIGHT NOW");
    getItButton.setButtonText ("GET IT");
    addAndMakeVisible (notNowButton);
    addAndMakeVisible (getItButton);
    notNowButton.onClick = [this] { setVisible (false); };
}

FirmwareUpdateAvailable::~FirmwareUpdateAvailable() = default;

void FirmwareUpdateAvailable::setUpdateFunction (std::function<void()> f)
{
    // The function may replace this dialog with the next one: nothing of
    // the dialog is touched after it.
    getItButton.onClick = [this, f]
    {
        setVisible (false);
        if (f)
            f();
    };
}

void FirmwareUpdateAvailable::resizeDialog (juce::Rectangle<float> card)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const auto whole = card.toNearestInt();
    const int X = whole.getX(), Y = whole.getY(), W = whole.getWidth(), H = whole.getHeight();

    titleArea = { (int) (x + 0.5f * w) - (int) w / 2, (int) (y + 0.12f * h) - 12, (int) w, 24 };

    const int d = juce::jmin ((int) (y + 0.12f * h) + 12 - Y, H);
    versionArea = { X, Y + H - d, W, d };

    const int b = juce::jmin (2 * d, H - d);
    const int q = (int) (0.25f * w);
    const juce::Rectangle<int> band (X + q, Y + H - d - b + 37, juce::jmax (0, W - 2 * q), juce::jmax (0, b - 74));
    const int half = band.getWidth() / 2;
    notNowButton.setBounds (band.withWidth (half).translated (-20, 0));
    getItButton.setBounds (band.withTrimmedLeft (half).translated (20, 0));

    const int bodyHeight = H - d - b;
    bodyArea = { X, Y + H / 2 - bodyHeight / 2 - 20, W, bodyHeight };
}

void FirmwareUpdateAvailable::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (FirmwareVersionText::textWhite);

    g.setFont (MivuGUI::MivuFonts::headingFont().withHeight (24.0f));
    g.drawText (title, titleArea, juce::Justification::centred, false);

    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (0.9f * 24.0f));
    g.drawFittedText (body, bodyArea, juce::Justification::centred, 10);

    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (15.0f));
    g.drawFittedText (FirmwareVersionText::versionLine (mivuProperties), versionArea,
                      juce::Justification::centredTop, 1);
}
