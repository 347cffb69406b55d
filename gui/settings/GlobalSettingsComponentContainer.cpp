#include "gui/settings/GlobalSettingsComponentContainer.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

GlobalSettingsComponentContainer::GlobalSettingsComponentContainer()
{
    setName ("GlobalSettingsComponentContainer");
}

GlobalSettingsComponentContainer::~GlobalSettingsComponentContainer() = default;

void GlobalSettingsComponentContainer::init (juce::ValueTree, juce::ValueTree) {}

void GlobalSettingsComponentContainer::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (MivuColors::InfoDialogBackground);
    g.fillRoundedRectangle (card, 11.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (card, 11.0f, 2.0f);

    auto font = MivuGUI::MivuFonts::headingFont();
    font.setHeight (24.0f);
    g.setFont (font);
    g.drawText (title, card.withHeight (60.0f), juce::Justification::centred, false);
}
