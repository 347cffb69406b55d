#include "gui/browsers/BrowserComponent.h"

#include "gui/widgets/MivuColors.h"

BrowserComponent::BrowserComponent()
{
    setOpaque (true);
}

BrowserComponent::~BrowserComponent() = default;

juce::Colour BrowserComponent::getBackgroundColor()
{
    return MivuColors::BrowserBackground;
}

void BrowserComponent::init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    uiProperties.onSearchTextChange = [this] (juce::String text) { onFilterChange (text); };
    uiProperties.onContentBrowserViewChange = [this] (juce::String) { resized(); };
    uiProperties.startListening();

    mivuProperties.wrap (runtimeRoot);

    internalInit (persistentRoot, runtimeRoot);
}

juce::Rectangle<int> BrowserComponent::contentBounds (int width, int height)
{
    return { 32, 32, width < 65 ? 0 : width - 64, juce::jmax (0, height - 32) };
}

void BrowserComponent::paint (juce::Graphics& g)
{
    // The gradient spans the parent, tab bar included, so it runs on
    // unbroken behind the tabs.
    auto area = getLocalBounds().toFloat();
    if (auto* parent = getParentComponent())
        area = getLocalArea (parent, parent->getLocalBounds()).toFloat();

    g.setGradientFill (juce::ColourGradient::vertical (MivuColors::BrowserBackgroundGradientTop, area.getY(),
                                                       MivuColors::BrowserBackgroundGradientBot, area.getBottom()));
    g.fillRect (area);

    const auto colour = getBackgroundColor();
    g.setColour (colour);
    g.fillPath (outline);
    g.strokePath (outline, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BrowserComponent::resized()
{
    const float right = (float) getRight();
    const float h = (float) getHeight();

    outline.clear();
    outline.startNewSubPath (2.0f, h);

    const bool songs = uiProperties.getValueTree().getProperty (UiProperties::ContentBrowserViewId).toString()
                       == UiProperties::ContentBrowserViewSongs;
    if (songs)
    {
        outline.lineTo (2.0f, 1.0f);
    }
    else
    {
        outline.lineTo (2.0f, 24.0f);
        outline.cubicTo (2.0f, 1.0f, 2.0f, 1.0f, 25.0f, 1.0f);
    }

    outline.lineTo (right, 1.0f);
    outline.lineTo (right + 200.0f, h);

    repaint();
}
