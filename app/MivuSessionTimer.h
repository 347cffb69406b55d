#pragma once

#include "foundation/RuntimeProperties.h"

// Logs "sessionStart" and "sessionEnd" analytics events. A wrapper of the
// run-time root, so its owner can tie sessions to the app's triggers.
class MivuSessionTimer : public RuntimeProperties
{
public:
    MivuSessionTimer() = default;
    ~MivuSessionTimer() override = default;

    void startSession();

    // Measures from the last start, which it leaves as it is: a second end
    // without a new start measures from the same start.
    void endSesssion();

    // Milliseconds since 1970; 0 until the first session starts.
    juce::int64 sessionStartTime = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuSessionTimer)
};
