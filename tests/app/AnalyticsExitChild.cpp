// Starts the analytics as the application does, logs a burst of events and
// leaves the destination to JUCE's shut-down objects, so the tests can check
// what a normal exit writes.
#include "app/MivuAnalytics.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"

#include <juce_analytics/juce_analytics.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: mivu_analytics_exit_child <config home> <events>\n");
        return 2;
    }

    ::setenv ("XDG_CONFIG_HOME", argv[1], 1);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::ValueTree appRoot ("MivuApp");
    RuntimeProperties runtime;
    runtime.init ({}, true);

    MivuAnalytics::getInstance()->init (appRoot, runtime.getValueTree());

    const int events = juce::String (argv[2]).getIntValue();
    for (int i = 0; i < events; ++i)
    {
        juce::StringPairArray parameters;
        parameters.set ("n", juce::String (i));
        juce::Analytics::getInstance()->logEvent ("burst", parameters, 0);
    }

    return 0;
}
