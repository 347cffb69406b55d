#pragma once

#include "app/TitleBarLAF.h"
#include "foundation/RuntimeProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The application's one window. It keeps its place in the "GUI" tree of the
// settings, announces moves and its minimise and maximise buttons as
// run-time triggers, and turns its close button into a quit request. The
// desktop knows it by the application's title and class.
class QuorventMainWindow : public juce::DocumentWindow,
                           private juce::Timer
{
public:
    inline static const juce::Identifier GuiId { "GUI" };
    inline static const juce::Identifier BoundsXPropertyId { "boundsX" };
    inline static const juce::Identifier BoundsYPropertyId { "boundsY" };
    inline static const juce::Identifier BoundsWidthPropertyId { "boundsWidth" };
    inline static const juce::Identifier BoundsHeightPropertyId { "boundsHeight" };

    QuorventMainWindow (const juce::String& name, juce::Colour backgroundColour,
                        int requiredButtons, bool addToDesktop = true);
    ~QuorventMainWindow() override;

    // Until a valid "GUI" tree is set, moves and resizes write nothing.
    void setGuiTree (juce::ValueTree tree) { guiTree = tree; }
    juce::ValueTree getGuiTree() const { return guiTree; }

    // Bound by the application to the "Runtime" root right after construction.
    RuntimeProperties& getRuntimeProperties() noexcept { return runtimeProperties; }

    // The title and class a desktop shows in its task bar and window lists.
    inline static const juce::String DesktopTitle { "Mivu Companion" };
    inline static const juce::String DesktopInstanceName { "MivuCompanion" };
    inline static const juce::String DesktopClassName { "MivuCompanion" };

    // Where a new native window shows up (JUCE makes one for some changes).
    void parentHierarchyChanged() override;
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    void minimiseButtonPressed() override;
    void maximiseButtonPressed() override;

private:
    // Every new native window gets the names again, once the X server has it.
    void nameForDesktop();
    void timerCallback() override;

    void* namedWindow = nullptr;
    int namingTries = 0;
    juce::ValueTree guiTree;
    RuntimeProperties runtimeProperties;
    TitleBarLAF titleBarLAF;

    JUCE_DECLARE_NON_COPYABLE (QuorventMainWindow)
};
