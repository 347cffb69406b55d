#include "gui/settings/GlobalSettingsComponentContainer.h"

#include "gui/widgets/MivuFonts.h"

GlobalSettingsComponentContainer::GlobalSettingsComponentContainer()
{
    for (int i = 0; i < FooterTextComponent::texts.size(); ++i)
        footerItems.add (new FooterTextComponent (i, i == 2));

    addAndMakeVisible (settingsList);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (infoButton);
    addChildComponent (legalScreen);
    for (auto* item : footerItems)
        addAndMakeVisible (item);

    closeButton.onClick = [this] { uiProperties.setValue<bool> (false, UiProperties::SettingsViewStatePropertyId, true); };
    infoButton.onClick = [this]
    {
        legalScreen.setVisible (true);
        legalScreen.toFront (false);
    };
}

GlobalSettingsComponentContainer::~GlobalSettingsComponentContainer() = default;

void GlobalSettingsComponentContainer::init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    settingsList.init (persistentRoot, runtimeRoot);

    mivuProperties.wrap (runtimeRoot);
    mivuProperties.onFirmwareVersionChange = [this] (juce::String) { postLayout(); };
    mivuProperties.onHardwareSerialNumberChange = [this] (juce::String) { postLayout(); };
    mivuProperties.startListening();

    uiProperties.wrap (runtimeRoot);
    legalScreen.init (runtimeRoot);
    for (auto* item : footerItems)
        item->init (runtimeRoot);
}

void GlobalSettingsComponentContainer::postLayout()
{
    // The footer texts change width; laid out from a posted call that the
    // panel's destruction cancels.
    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<GlobalSettingsComponentContainer> (this)]
    {
        if (panel != nullptr)
            panel->resized();
    });
}

void GlobalSettingsComponentContainer::paint (juce::Graphics& g)
{
    g.setColour (cardColour);
    g.fillRoundedRectangle (cardBounds, cornerRadius);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (cardBounds, cornerRadius, borderThickness);

    g.setFont (MivuGUI::MivuFonts::headingFont().withHeight (17.0f));
    g.drawText (title, titleArea, juce::Justification::centred, true);
}

void GlobalSettingsComponentContainer::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float t = borderThickness;

    legalScreen.setBounds (getLocalBounds());
    legalScreen.outlineThickness = borderThickness;
    legalScreen.cornerRadius = cornerRadius;
    legalScreen.resized();
    legalScreen.repaint();

    cardBounds = { t / 2.0f, t / 2.0f, juce::jmax (0.0f, W - t), juce::jmax (0.0f, H - t) };
    auto inner = juce::Rectangle<float> (t, t, juce::jmax (0.0f, W - 2.0f * t), juce::jmax (0.0f, H - 2.0f * t));

    const float n = std::floor (juce::jmin (H / 7.0f, 60.0f));
    const float titleHeight = juce::jmin (n, inner.getHeight());
    titleArea = inner.removeFromTop (titleHeight);

    const float footerHeight = juce::jmin (inner.getHeight(), std::floor (juce::jmin (0.8f * n, 40.0f)));
    footerArea = inner.removeFromBottom (footerHeight);

    settingsList.setBounds (juce::roundToInt (inner.getX()), juce::roundToInt (inner.getY()),
                            juce::roundToInt (inner.getWidth()), juce::roundToInt (inner.getHeight()));

    closeButton.setBounds (10, 10, 25, 25);

    juce::FlexBox footer;
    footer.flexDirection = juce::FlexBox::Direction::row;
    footer.flexWrap = juce::FlexBox::Wrap::noWrap;
    footer.alignContent = juce::FlexBox::AlignContent::spaceBetween;
    footer.alignItems = juce::FlexBox::AlignItems::center;
    footer.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
    const auto font = MivuGUI::MivuFonts::bodyFont().withHeight (footerFontHeight);
    for (auto* item : footerItems)
        footer.items.add (juce::FlexItem (*item).withWidth (std::ceil (font.getStringWidthFloat (item->getText())))
                                                 .withHeight (footerFontHeight));
    footer.performLayout (footerArea);

    if (auto* third = footerItems[2])
    {
        const int h = third->getHeight();
        const int s = (int) (1.1f * (float) h);
        const int x = third->getX();
        infoButton.setBounds ((int) ((float) x - 5.0f - 0.55f * (float) h) - s / 2, third->getY() + h / 2 - s / 2, s, s);
    }
}
