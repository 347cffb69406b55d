#include "platform/WebBrowserLauncher.h"

#include <gtest/gtest.h>

TEST (WebBrowserLauncher, AReplacementReceivesTheAddressUntilItsScopeEnds)
{
    juce::StringArray opened;

    {
        WebBrowserLauncher::ScopedOverride recorder ([&] (const juce::URL& url) { opened.add (url.toString (true)); return true; });
        EXPECT_TRUE (WebBrowserLauncher::launch (juce::URL ("https://example.org/course?x=1")));

        WebBrowserLauncher::setLaunchFunction ([&] (const juce::URL&) { return false; });
        EXPECT_FALSE (WebBrowserLauncher::launch (juce::URL ("https://example.org/refused")));
    }

    EXPECT_EQ (opened, juce::StringArray ({ "https://example.org/course?x=1" }));
}
