#include "gui/browsers/BrowsersContentComponent.h"

#include "gui/widgets/MivuColors.h"

BrowsersContentComponent::BrowsersContentComponent()
{
    tabbedComponent.setOutline (0);
    tabbedComponent.tabWidth = 130;

    setName ("BrowsersContentComponent");

    tabbedComponent.setLookAndFeel (&tabsLookAndFeel);
    tabbedComponent.setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
    tabbedComponent.setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (tabbedComponent);

    tabList = { { songsTabName, &songContent }, { presetsTabName, &presetContent } };
    for (auto& [name, pane] : tabList)
        tabbedComponent.addTab (name, MivuColors::BrowserBackground, pane, false);

    tabbedComponent.getTabbedButtonBar().addChangeListener (this);

    addAndMakeVisible (searchBox);
}

BrowsersContentComponent::~BrowsersContentComponent()
{
    tabbedComponent.getTabbedButtonBar().removeChangeListener (this);
    tabbedComponent.setLookAndFeel (nullptr);
}

void BrowsersContentComponent::init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    uiProperties.onAddButtonClicked = [this] { addButtonClicked(); };
    uiProperties.startListening();

    mivuProperties.wrap (runtimeRoot);
    // The PRESETS tab follows the mode at the next paint.
    mivuProperties.onActiveModeChange = [this] (MivuMode::ModeId) { repaint(); };
    mivuProperties.startListening();

    for (auto& [name, pane] : tabList)
        pane->init (persistentRoot, runtimeRoot);

    searchBox.init (runtimeRoot);
    updateActiveTab();
}

void BrowsersContentComponent::updateActiveTab()
{
    static const juce::StringArray views { UiProperties::ContentBrowserViewSongs, UiProperties::ContentBrowserViewPresets,
                                           UiProperties::ContentBrowserViewLoops };

    const int index = tabbedComponent.getCurrentTabIndex();
    if (tabbedComponent.getNumTabs() > 0 && juce::isPositiveAndBelow (index, views.size()))
        uiProperties.setBrowserViewState (views[index]);
}

void BrowsersContentComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &tabbedComponent.getTabbedButtonBar())
        updateActiveTab();
}

void BrowsersContentComponent::addButtonClicked()
{
    if (uiProperties.getValueTree().getProperty (UiProperties::ContentViewPropertyId).toString()
        != UiProperties::ContentViewBrowserString)
        return;

    const auto current = tabbedComponent.getCurrentTabName();
    for (auto& [name, pane] : tabList)
    {
        if (name == current)
        {
            pane->add();
            return;
        }
    }
}

void BrowsersContentComponent::resized()
{
    if (tabbedComponent.getTabBarDepth() != tabBarDepth)
        tabbedComponent.setTabBarDepth (tabBarDepth);

    tabbedComponent.setBounds (tabsInset, tabsInset, getWidth() - tabsInset, getHeight() - tabsInset);
    uiProperties.setValue<int> (tabbedComponent.getTabBarDepth() + tabsInset, UiProperties::BrowserTabsBottomY, true);

    const int tabs = tabbedComponent.getNumTabs();
    const int tabsRight = tabsInset + MivuGUI::CustomTabbedComponent::tabX (tabbedComponent.tabWidth, juce::jmax (0, tabs - 1))
                          + (tabs > 0 ? tabbedComponent.tabWidth : 0);
    searchBox.setBounds (searchBoxBounds (getWidth(), tabsRight));
}

juce::Rectangle<int> BrowsersContentComponent::searchBoxBounds (int width, int tabsRight)
{
    // A tab's shape starts 10 px below the bar's top; the box ends a few
    // pixels above the card under the bar.
    const int right = width - 32;
    const int left = juce::jmax (tabsRight + 16, right - searchBoxWidth);
    return { left, tabsInset + 10, juce::jmax (0, right - left), searchBoxHeight };
}

void BrowsersContentComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (MivuColors::BrowserBackgroundGradientTop, 0.0f,
                                                       MivuColors::BrowserBackgroundGradientBot, (float) getHeight()));
    g.fillAll();

    const int index = tabbedComponent.getCurrentTabIndex();
    if (tabbedComponent.getCurrentTabName() != presetsTabName)
        return;

    const auto colour = MivuMode::getModeColour (
        ValueTreeWrapper::readValue<int> (mivuProperties.getValueTree(), MivuProperties::ActiveModePropertyId));

    // Only on a change: a repaint asked for on every paint would never stop.
    if (tabbedComponent.getTabBackgroundColour (index) != colour)
    {
        tabbedComponent.setTabBackgroundColour (index, colour);
        tabbedComponent.repaint();
    }
}
