#pragma once

#include "app/TitleBarLAF.h"
#include "foundation/RuntimeProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The application's one window. It keeps its place in the "GUI" tree of the
// settings, announces moves and its minimise and maximise buttons as
// run-time triggers, and turns its close button into a quit request.
class QuorventMainWindow : public juce::DocumentWindow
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

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    void minimiseButtonPressed() override;
    void maximiseButtonPressed() override;

private:
    juce::ValueTree guiTree;
    RuntimeProperties runtimeProperties;
    TitleBarLAF titleBarLAF;

    JUCE_DECLARE_NON_COPYABLE (QuorventMainWindow)
};
