#include "gui/tutorials/WelcomeComponent.h"

#include "gui/tutorials/PageOverlayClicks.h"

namespace WelcomeScreen
{
    WelcomeComponent::WelcomeComponent()
    {
        setName ("WelcomeComponent");

        addAndMakeVisible (header);
        addAndMakeVisible (pageScrollOverlay);
        pageScrollOverlay.setAlwaysOnTop (true);
        addAndMakeVisible (finishButton);
        finishButton.setAlwaysOnTop (true);
        finishButton.onClick = [this]
        {
            appProperties.setValue (false, MivuAppProperties::WelcomeScreenActiveId, true);
            setVisible (false);
        };
        addAndMakeVisible (dropShadow);

        pageScrollOverlay.onPositionChanged = [this] (double) { resized(); };
        pageScrollOverlay.onClick = [this] (const juce::MouseEvent& e) { forwardClickBelowPages (pageScrollOverlay, *this, e, false); };
        pageScrollOverlay.onDoubleClick = [this] (const juce::MouseEvent& e) { forwardClickBelowPages (pageScrollOverlay, *this, e, true); };
        pageScrollOverlay.onPageChanged = [this] (int)
        {
            header.resized();
            header.repaint();
        };
    }

    WelcomeComponent::~WelcomeComponent() = default;

    void WelcomeComponent::paint (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient::vertical (gradientTop, 0.0f, gradientBottom, (float) getHeight()));
        g.fillAll();
    }

    void WelcomeComponent::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int headerHeight = std::min (h, maximumHeaderHeight);
        header.setBounds (0, 0, w, headerHeight);
        dropShadow.setBounds (0, headerHeight, w, h - headerHeight);

        const float buttonHeight = std::min (0.1f * (float) (h - headerHeight), maximumButtonHeight);
        const int buttonWidth = (int) (5.0f * buttonHeight);
        const int buttonTop = (int) (((float) h - 1.45f * buttonHeight) - buttonHeight / 2.0f);
        finishButton.setBounds ((int) ((float) w / 2.0f - 5.0f * buttonHeight / 2.0f), buttonTop, buttonWidth, (int) buttonHeight);

        const int pageCount = pages.size() + ownedPages.size();
        if (pageScrollOverlay.numPages != pageCount)
            pageScrollOverlay.setNumPages (pageCount);
        pageScrollOverlay.pagePosition.setLimits ({ 0.0, (double) w * pageCount });
        header.repaint();
        pageScrollOverlay.setBounds (0, headerHeight, w, h - headerHeight);

        const double position = pageScrollOverlay.pagePosition.getPosition();
        const int pageHeight = (int) ((float) (buttonTop - headerHeight) + 0.725f * buttonHeight);
        int i = 0;
        for (auto* page : pages)
            page->setBounds ((int) (-position + (double) i++ * w), headerHeight, w, pageHeight);
        for (auto* page : ownedPages)
            page->setBounds ((int) (-position + (double) i++ * w), headerHeight, w, pageHeight);
    }

    void WelcomeComponent::timerCallback()
    {
        if (growingTile == nullptr)
        {
            stopTimer();
            resized();
        }
    }
}
