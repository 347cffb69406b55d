#include "app/MivuSessionTimer.h"
#include "app/MivuAnalytics.h"

#include <juce_analytics/juce_analytics.h>

void MivuSessionTimer::startSession()
{
    sessionStartTime = juce::Time::currentTimeMillis();

    juce::StringPairArray parameters;
    parameters.set ("group", "public");
    juce::Analytics::getInstance()->logEvent (MivuAnalytics::eventTypes[1], parameters, 1);
}

void MivuSessionTimer::endSesssion()
{
    const double seconds = (double) (juce::Time::currentTimeMillis() - sessionStartTime) * 0.001;

    juce::StringPairArray parameters;
    parameters.set ("group", "public");
    parameters.set ("sessionDurtaion", juce::String (seconds));
    juce::Analytics::getInstance()->logEvent (MivuAnalytics::eventTypes[2], parameters, 2);
}
