#include "gui/widgets/InvisibleLinkButton.h"

#include "platform/WebBrowserLauncher.h"

InvisibleLinkButton::InvisibleLinkButton (const juce::URL& url) : juce::HyperlinkButton ({}, url)
{
    setColour (juce::HyperlinkButton::textColourId, juce::Colours::transparentBlack);
}

void InvisibleLinkButton::clicked()
{
    WebBrowserLauncher::launch (getURL());
}
