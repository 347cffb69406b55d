#pragma once

#include <juce_events/juce_events.h>

// Placeholder companion of the analytics: created at start-up beside it and
// deleted with the other shut-down objects. It holds and does nothing.
class FirebaseManager : public juce::DeletedAtShutdown
{
public:
    FirebaseManager() = default;
    ~FirebaseManager() override;

    JUCE_DECLARE_SINGLETON (FirebaseManager, false)

private:
    JUCE_DECLARE_NON_COPYABLE (FirebaseManager)
};
