#include "foundation/RuntimeProperties.h"

RuntimeProperties::RuntimeProperties()
    : ValueTreeWrapper (RuntimePropertiesId)
{
}

RuntimeProperties::~RuntimeProperties() = default;

void RuntimeProperties::initValueTree()
{
    setValue<juce::String> ({}, AppDataPathPropertyId, false);
    setValue<juce::String> ("0.0.0", AppVersionPropertyId, false);
    setValue<juce::String> (LayoutUnknown, LayoutPropertyId, false);
    setValue<int> (QuitStateStay, QuitStatePropertyId, false);

    // The missing triggers read false, so each starts at true.
    triggerAppSuspended();
    triggerAppResumed();
    triggerMinimiseButtonPressed();
    triggerMaximiseButtonPressed();
    triggerSystemRequestedQuit();
    triggerWindowMoved();
}

void RuntimeProperties::triggerAppSuspended()           { toggleValue (AppSuspendedId, false); }
void RuntimeProperties::triggerAppResumed()             { toggleValue (AppResumedId, false); }
void RuntimeProperties::triggerMinimiseButtonPressed()  { toggleValue (MinimiseButtonPressedId, false); }
void RuntimeProperties::triggerMaximiseButtonPressed()  { toggleValue (MaximiseButtonPressedId, false); }
void RuntimeProperties::triggerSystemRequestedQuit()    { toggleValue (SystemRequestedQuitId, false); }
void RuntimeProperties::triggerWindowMoved()            { toggleValue (WindowMovedId, false); }

void RuntimeProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    // Registered on the root, this also hears every tree below it; those
    // changes never use these ids and fall through.
    if (id == AppResumedId)
        dispatchTrigger (onAppResumed);
    else if (id == AppSuspendedId)
        dispatchTrigger (onAppSuspended);
    else if (id == LayoutPropertyId)
        dispatchValue (onLayoutChange, valueTree, id);
    else if (id == MinimiseButtonPressedId)
        dispatchTrigger (onMinimiseButtonPressed);
    else if (id == MaximiseButtonPressedId)
        dispatchTrigger (onMaximiseButtonPressed);
    else if (id == QuitStatePropertyId)
    {
        if (onQuitStateChange)
            onQuitStateChange ((QuitState) readValue<int> (valueTree, id));
    }
    else if (id == SystemRequestedQuitId)
        dispatchTrigger (onSystemRequestedQuit);
    else if (id == WindowMovedId)
        dispatchTrigger (onWindowMoved);
}
