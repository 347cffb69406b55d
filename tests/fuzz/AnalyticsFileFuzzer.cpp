// Reads arbitrary bytes as the file of usage events kept from the last run,
// through the start-up restore of the one analytics destination, set up as
// the application sets it up (with its data folder under a temporary one).
//
// Properties:
// - a file the restore reads is deleted; any other file is left as it was;
// - the restored events, saved again and restored again, are the same events.

#include "app/MivuAnalytics.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"

#include "tests/fuzz/FuzzSetup.h"

#include <deque>

namespace
{
    using Event = juce::AnalyticsDestination::AnalyticsEvent;

    bool sameEvent (const Event& a, const Event& b)
    {
        return a.name == b.name && a.eventType == b.eventType && a.timestamp == b.timestamp && a.userID == b.userID
               && a.parameters == b.parameters && a.userProperties == b.userProperties;
    }

    struct Trees
    {
        juce::ValueTree appRoot { "MivuApp" };
        RuntimeProperties runtime;
        UiProperties ui;
    };

    Trees* trees = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = fuzzsetup::scratchFolder().getSiblingFile (fuzzsetup::scratchFolder().getFileName() + "-home");
    FUZZ_CHECK (home.createDirectory());
    ::setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    fuzzsetup::startJuce ([home]
    {
        MivuAnalytics::deleteInstance();
        delete trees;
        trees = nullptr;
        home.deleteRecursively (false);
    });

    trees = new Trees();
    MivuAppProperties settings;
    settings.init (trees->appRoot, true);
    trees->runtime.init ({}, true);
    trees->ui.init (trees->runtime.getValueTree(), true);
    MivuAnalytics::getInstance()->init (trees->appRoot, trees->runtime.getValueTree());
    FUZZ_CHECK (MivuAnalytics::savedEventsLocation().isAChildOf (home));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& analytics = *MivuAnalytics::getInstance();
    const auto file = MivuAnalytics::savedEventsLocation();
    fuzzsetup::writeFile (file, data, size);

    std::deque<Event> restored;
    analytics.restoreUnloggedEvents (restored);

    if (file.existsAsFile())
    {
        FUZZ_CHECK (restored.empty());
        juce::MemoryBlock left;
        FUZZ_CHECK (file.loadFileAsData (left));
        FUZZ_CHECK (fuzzsetup::holds (left, data, size));
        return 0;
    }

    analytics.saveUnloggedEvents (restored);
    std::deque<Event> again;
    analytics.restoreUnloggedEvents (again);
    FUZZ_CHECK (! file.existsAsFile());
    FUZZ_CHECK (again.size() == restored.size());
    for (size_t i = 0; i < restored.size(); ++i)
        FUZZ_CHECK (sameEvent (again[i], restored[i]));
    return 0;
}
