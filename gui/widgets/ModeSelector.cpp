#include "gui/widgets/ModeSelector.h"

ModeSelector::ModeSelector()
{
    auto setUp = [this] (juce::TextButton& button, const juce::String& text, std::function<void()> action)
    {
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button.setButtonText (text);
        button.onClick = std::move (action);
        addAndMakeVisible (button);
    };

    // Both writes reach every listener, this selector's own wrapper too, so
    // the label and buttons follow from the callback.
    setUp (previousButton, "<", [this]
    {
        const int mode = currentMode();
        if (mode >= MivuMode::bass && mode <= MivuMode::lead)
            deviceProperties.setValue<int> (mode - 1, MivuProperties::ActiveModePropertyId, true);
    });

    setUp (nextButton, ">", [this]
    {
        const int mode = currentMode();
        if (mode >= MivuMode::drums && mode <= MivuMode::chords)
            deviceProperties.setValue<int> (mode + 1, MivuProperties::ActiveModePropertyId, true);
    });

    modeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    modeLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (modeLabel);
}

ModeSelector::~ModeSelector() = default;

void ModeSelector::init (juce::ValueTree runtimeRoot)
{
    deviceProperties.wrap (runtimeRoot);
    deviceProperties.onActiveModeChange = [this] (MivuMode::ModeId mode) { showMode (mode); };
    deviceProperties.startListening();
    showMode ((MivuMode::ModeId) currentMode());
}

int ModeSelector::currentMode() const
{
    return ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ActiveModePropertyId);
}

void ModeSelector::showMode (MivuMode::ModeId mode)
{
    modeLabel.setText (MivuMode::getModeName (mode), juce::dontSendNotification);
    previousButton.setEnabled (mode != MivuMode::drums);
    nextButton.setEnabled (mode != MivuMode::lead);
}

void ModeSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = w / 5;
    const int p = juce::jmin (w, c);
    const int n = juce::jmin (w - p, c);

    previousButton.setBounds (0, 0, p, h);
    nextButton.setBounds (w - n, 0, n, h);
    modeLabel.setBounds (p + 2, 0, (w - p) - n < 5 ? 0 : (w - p) - n - 4, h);
}
