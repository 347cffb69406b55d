#include "app/QuorventMainWindow.h"

#include "foundation/DebugLog.h"
#include "platform/WindowNames.h"
#include "platform/WindowPlacement.h"

QuorventMainWindow::QuorventMainWindow (const juce::String& name, juce::Colour backgroundColour,
                                        int requiredButtons, bool addToDesktop)
    : juce::DocumentWindow (name, backgroundColour, requiredButtons, addToDesktop)
{
    setUsingNativeTitleBar (false);
    setLookAndFeel (&titleBarLAF);

    // The base put the window on the desktop before this class existed.
    if (isOnDesktop())
        nameForDesktop();
}

void QuorventMainWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();

    if (isOnDesktop() && getWindowHandle() != namedWindow)
        nameForDesktop();
}

void QuorventMainWindow::nameForDesktop()
{
    namedWindow = getWindowHandle();
    namingTries = 0;
    timerCallback();
}

void QuorventMainWindow::timerCallback()
{
    // A window JUCE made a moment ago may not have reached the server yet.
    constexpr int maxTries = 250;

    if (getWindowHandle() != namedWindow)
    {
        stopTimer();
        return;
    }

    if (WindowNames::apply (getWindowHandle(), DesktopTitle, DesktopInstanceName, DesktopClassName))
    {
        stopTimer();
        return;
    }

    if (++namingTries < maxTries)
    {
        startTimer (20);
        return;
    }

    stopTimer();
    DebugLog ("QuorventMainWindow", "The window's title and class could not be set for the desktop");
}

QuorventMainWindow::~QuorventMainWindow()
{
    stopTimer();

    // A move the server made just before the quit may still wait in the
    // socket, unread: the place kept is where the window is.
    int x = 0, y = 0;
    if (auto* peer = getPeer(); peer != nullptr && guiTree.isValid() && ! isFullScreen() && ! isMinimised()
                                && WindowPlacement::rootPosition (peer->getNativeHandle(), x, y))
    {
        const auto scale = peer->getPlatformScaleFactor();
        guiTree.setProperty (BoundsXPropertyId, juce::roundToInt (x / scale), nullptr);
        guiTree.setProperty (BoundsYPropertyId, juce::roundToInt (y / scale), nullptr);
    }

    // The title-bar buttons and the content still refer to the look-and-feel.
    setLookAndFeel (nullptr);
}

void QuorventMainWindow::resized()
{
    if (guiTree.isValid())
    {
        guiTree.setProperty (BoundsWidthPropertyId, getWidth(), nullptr);
        guiTree.setProperty (BoundsHeightPropertyId, getHeight(), nullptr);
    }

    juce::DocumentWindow::resized();
}

void QuorventMainWindow::moved()
{
    if (guiTree.isValid())
    {
        guiTree.setProperty (BoundsXPropertyId, getX(), nullptr);
        guiTree.setProperty (BoundsYPropertyId, getY(), nullptr);
    }

    // Remembers the last position that is not full screen.
    juce::DocumentWindow::moved();
    runtimeProperties.triggerWindowMoved();
}

void QuorventMainWindow::closeButtonPressed()
{
    // The same road as the system's quit request; the window stays until the
    // application agrees to quit.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void QuorventMainWindow::minimiseButtonPressed()
{
    runtimeProperties.triggerMinimiseButtonPressed();
    juce::DocumentWindow::minimiseButtonPressed();
}

void QuorventMainWindow::maximiseButtonPressed()
{
    runtimeProperties.triggerMaximiseButtonPressed();
    juce::DocumentWindow::maximiseButtonPressed();
}
