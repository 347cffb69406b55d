#include "gui/content/ContentComponent.h"

namespace
{
    void animate (juce::Component& component, juce::Rectangle<int> target)
    {
        juce::Desktop::getInstance().getAnimator().animateComponent (&component, target, 1.0f, ContentComponent::animationMs,
                                                                     false, 0.0, 0.0);
    }
}

ContentComponent::ContentComponent()
{
    addChildComponent (homeView);
    addChildComponent (browsers);
    addChildComponent (loopEditor);

    addAndMakeVisible (shadowOverlay);
    shadowOverlay.setAlwaysOnTop (true);
    shadowOverlay.setInterceptsMouseClicks (false, false);
}

ContentComponent::~ContentComponent()
{
    // Running moves would otherwise outlive the views they move.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (juce::Component* view : { (juce::Component*) &homeView, (juce::Component*) &browsers, (juce::Component*) &loopEditor })
        animator.cancelAnimation (view, false);
}

void ContentComponent::init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    uiProperties.onContentViewChange = [this] (juce::String view) { updateContentView (view); };
    uiProperties.startListening();

    homeView.init (appRoot, runtimeRoot);
    loopEditor.init (appRoot, runtimeRoot);
    browsers.init (appRoot, runtimeRoot);
    browsers.updateActiveTab();

    updateContentView (ValueTreeWrapper::readValue<juce::String> (uiProperties.getValueTree(), UiProperties::ContentViewPropertyId));
}

void ContentComponent::updateContentView (const juce::String& view)
{
    if (view == currentView)
        return;

    const auto& home = UiProperties::ContentViewHomeString;
    const auto& browser = UiProperties::ContentViewBrowserString;
    const auto& loopEditorView = UiProperties::ContentViewLoopEditorString;

    const int w = getWidth();
    const int h = getHeight();
    const juce::Rectangle<int> full (0, 0, w, h);
    const juce::Rectangle<int> centreDot (w / 2 - 1, h / 2 - 1, 2, 2);

    if (currentView.isEmpty())
    {
        homeView.setVisible (view == home);
        browsers.setVisible (view == browser);
        loopEditor.setVisible (view == loopEditorView);
    }
    else if (currentView == home && view == browser)
    {
        browsers.setBounds (-w, 0, w, h);
        browsers.toBehind (&homeView);
        const int strip = browserStripWidth (w);
        animate (homeView, { w - strip, 0, strip, h });
        animate (browsers, { 0, 0, w - strip, h });
    }
    else if (currentView == home && view == loopEditorView)
    {
        homeView.toBehind (&loopEditor);
        loopEditor.setBounds (centreDot);
        loopEditor.setAlpha (1.0f);
        loopEditor.setVisible (true);
        browsers.setVisible (false);
        animate (loopEditor, full);
    }
    else if (currentView == home)
    {
        homeView.setVisible (false);
        browsers.setVisible (false);
        loopEditor.setVisible (false);
    }
    else if (currentView == browser && view == home)
    {
        animate (homeView, full);
        animate (browsers, { -w, 0, w, h });
    }
    else if (view == home)
    {
        // Grows out of the centre over whatever is shown.
        homeView.toFront (false);
        homeView.setBounds (centreDot);
        homeView.setVisible (true);
        animate (homeView, full);
    }
    else
    {
        homeView.setVisible (false);
        browsers.setVisible (false);
        loopEditor.setVisible (view == loopEditorView);
    }

    currentView = view;
}

void ContentComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    shadowOverlay.setBounds (0, 0, w, h);

    const auto view = ValueTreeWrapper::readValue<juce::String> (uiProperties.getValueTree(), UiProperties::ContentViewPropertyId);

    if (view == UiProperties::ContentViewHomeString)
    {
        homeView.setBounds (0, 0, w, h);
    }
    else if (view == UiProperties::ContentViewBrowserString)
    {
        const int strip = browserStripWidth (w);
        homeView.setBounds (w - strip, 0, strip, h);
        browsers.setBounds (0, 0, w - strip, h);
    }
    else if (view == UiProperties::ContentViewLoopEditorString)
    {
        loopEditor.setBounds (0, 0, w, h);
    }
}
