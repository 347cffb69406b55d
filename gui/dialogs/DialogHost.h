#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DialogBase;

// What shows a dialog over the window: the main component, or a test host.
// A component that opens a dialog hands it to the nearest host above it.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // Takes ownership and shows the dialog over the whole area.
    virtual void addDialog (DialogBase* dialog) = 0;

    // Hands the dialog to the nearest host among the opener and its parents;
    // without one the dialog is deleted unseen. True when it was shown.
    static bool showFrom (juce::Component& opener, std::unique_ptr<DialogBase> dialog);

    // The nearest host among the component and its parents, as a component;
    // nullptr without one.
    static juce::Component* findFrom (juce::Component& opener);
};
