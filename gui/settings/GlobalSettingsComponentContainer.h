#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/settings/FooterTextComponent.h"
#include "gui/settings/GlobalSettingsComponent.h"
#include "gui/settings/InfoButton.h"
#include "gui/settings/LegalScreenComponent.h"
#include "gui/widgets/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings panel: the "SETTINGS" card with its close button, the rows,
// a footer with the serial number and both versions, and the information
// button that lays the legal page over the card.
class GlobalSettingsComponentContainer : public juce::Component
{
public:
    GlobalSettingsComponentContainer();
    ~GlobalSettingsComponentContainer() override;

    inline static const juce::String title { "SETTINGS" };
    inline static const juce::Colour cardColour { 0xff2c2e38 };
    static constexpr float footerFontHeight = 14.0f;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    MivuProperties mivuProperties;
    UiProperties uiProperties;
    MivuGUI::CloseButton closeButton;
    GlobalSettingsComponent settingsList;
    juce::OwnedArray<FooterTextComponent> footerItems;
    InfoButton infoButton;
    LegalScreenComponent legalScreen;
    juce::Rectangle<float> cardBounds;
    float borderThickness = 2.0f;
    float cornerRadius = 11.0f;
    juce::Rectangle<float> titleArea;
    juce::Rectangle<float> footerArea;

private:
    void postLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsComponentContainer)
};
