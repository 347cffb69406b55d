#include "app/AppDataFolder.h"
#include "app/MivuAnalytics.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "tests/app/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
    using Event = juce::AnalyticsDestination::AnalyticsEvent;

    // Sits beside the destination under juce::Analytics and keeps every
    // event as the logger stamped it.
    struct RecordingDestination : juce::AnalyticsDestination
    {
        void logEvent (const AnalyticsEvent& event) override
        {
            const std::lock_guard<std::mutex> l (mutex);
            events.push_back (event);
        }

        std::vector<Event> named (const juce::String& name)
        {
            const std::lock_guard<std::mutex> l (mutex);
            std::vector<Event> found;
            for (auto& e : events)
                if (e.name == name)
                    found.push_back (e);
            return found;
        }

        std::vector<Event> all()
        {
            const std::lock_guard<std::mutex> l (mutex);
            return events;
        }

        std::mutex mutex;
        std::vector<Event> events;
    };

    // The destination with its batches recorded; it stops its dispatcher
    // before its own part goes.
    struct BatchRecordingAnalytics : MivuAnalytics
    {
        ~BatchRecordingAnalytics() override { shutDown(); }

        bool logBatchedEvents (const juce::Array<AnalyticsEvent>& batch) override
        {
            {
                const std::lock_guard<std::mutex> l (mutex);
                batches.push_back ({ batch.begin(), batch.end() });
            }
            return MivuAnalytics::logBatchedEvents (batch);
        }

        std::vector<std::vector<Event>> takenBatches()
        {
            const std::lock_guard<std::mutex> l (mutex);
            return batches;
        }

        std::mutex mutex;
        std::vector<std::vector<Event>> batches;
    };

    juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, const char*>> list)
    {
        juce::StringPairArray result;
        for (auto& p : list)
            result.set (p.first, p.second);
        return result;
    }

    class MivuAnalyticsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* previous = std::getenv ("XDG_CONFIG_HOME");
            previousConfigHome = previous != nullptr ? juce::String (previous) : juce::String();
            hadConfigHome = previous != nullptr;
            ::setenv ("XDG_CONFIG_HOME", temp.folder.getFullPathName().toRawUTF8(), 1);

            appRoot = juce::ValueTree ("MivuApp");
            appProperties.init (appRoot, true);
            appProperties.setValue<juce::String> ("0123-4567", MivuAppProperties::UserUuidId, true);

            runtime.init ({}, true);
            runtimeRoot = runtime.getValueTree();
            ui.init (runtimeRoot, true);

            recorder = new RecordingDestination();
            juce::Analytics::getInstance()->addDestination (recorder);
        }

        void TearDown() override
        {
            // Drain posted screen-view calls before the destination goes.
            mivutest::pumpFor (20);
            juce::Analytics::getInstance()->getDestinations().removeObject (recorder, true);

            if (hadConfigHome)
                ::setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
            else
                ::unsetenv ("XDG_CONFIG_HOME");
        }

        juce::File savedFile() const
        {
            return temp.folder.getChildFile ("Quorvent").getChildFile ("Mivu").getChildFile ("mivuAnalytics.oal");
        }

        void writeSavedFile (const juce::String& text)
        {
            ASSERT_TRUE (savedFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (savedFile().replaceWithText (text, false, false, nullptr));
        }

        std::vector<juce::String> viewStates()
        {
            std::vector<juce::String> screens;
            for (auto& e : recorder->named ("ViewState"))
                screens.push_back (e.parameters["screenView"]);
            return screens;
        }

        TempFolder temp;
        juce::String previousConfigHome;
        bool hadConfigHome = false;

        juce::ValueTree appRoot;
        juce::ValueTree runtimeRoot;
        MivuAppProperties appProperties;
        RuntimeProperties runtime;
        UiProperties ui;
        RecordingDestination* recorder = nullptr;
    };
}

TEST (MivuAnalyticsUserId, UuidTextBecomes32LowerCaseHexDigits)
{
    struct Case { const char* text; const char* id; };
    const Case cases[] = {
        { "0123-4567", "01234567000000000000000000000000" },
        { "", "00000000000000000000000000000000" },
        { "6F9619FF-8B86-D011-B42D-00C04FC964FF", "6f9619ff8b86d011b42d00c04fc964ff" },
        { "{6f9619ff-8b86-d011-b42d-00c04fc964ff}-ab", "6f9619ff8b86d011b42d00c04fc964ff" },
        { "xyz-g1", "00000000000000000000000000000000" },
        { "abc", "ab000000000000000000000000000000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MivuAnalytics::userIdFromUuidText (c.text), juce::String (c.id)) << c.text;
}

TEST_F (MivuAnalyticsTest, DataFolderFollowsXdgConfigHomeWhenAbsolute)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case { const char* value; juce::File expected; };
    const Case cases[] = {
        { "/tmp/mivu-xdg", juce::File ("/tmp/mivu-xdg/Quorvent/Mivu") },
        { "relative/config", home.getChildFile (".config/Quorvent/Mivu") },
        { "~/config", home.getChildFile (".config/Quorvent/Mivu") },
        { "", home.getChildFile (".config/Quorvent/Mivu") },
    };

    for (const auto& c : cases)
    {
        ::setenv ("XDG_CONFIG_HOME", c.value, 1);
        EXPECT_EQ (AppDataFolder::applicationDirectory(), c.expected) << c.value;
    }

    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (AppDataFolder::applicationDirectory(), home.getChildFile (".config/Quorvent/Mivu"));

    ::setenv ("XDG_CONFIG_HOME", temp.folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (MivuAnalytics::savedEventsLocation(), savedFile());
}

TEST_F (MivuAnalyticsTest, ScreenViewsAndSessionsAreLoggedForTheUser)
{
    auto analytics = std::make_unique<MivuAnalytics>();
    analytics->init (appRoot, runtimeRoot);

    // The file exists, empty, from the start.
    EXPECT_TRUE (savedFile().existsAsFile());

    ui.setValue<juce::String> ("browser", UiProperties::ContentViewPropertyId, true);
    ui.setValue<juce::String> ("browserPresets", UiProperties::ContentBrowserViewId, true);
    ui.setValue (true, UiProperties::TutorialsViewStatePropertyId, true);
    ui.setValue (false, UiProperties::TutorialsViewStatePropertyId, true);

    ui.setValue (true, UiProperties::SettingsViewStatePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return viewStates().size() == 5; }, 5000));

    // Closing the settings names the content view current when the posted
    // call runs, not the one when the panel closed.
    ui.setValue (false, UiProperties::SettingsViewStatePropertyId, true);
    ui.setValue<juce::String> ("home", UiProperties::ContentViewPropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return viewStates().size() == 7; }, 5000));

    const std::vector<juce::String> expected { "browser", "browserPresets", "Tutorials", "browser",
                                               "Settings", "home", "home" };
    EXPECT_EQ (viewStates(), expected);

    for (auto& e : recorder->all())
    {
        EXPECT_EQ (e.userID, "01234567000000000000000000000000");
        EXPECT_EQ (e.userProperties, pairs ({ { "group", "public" } }));
    }

    const auto starts = recorder->named ("sessionStart");
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_EQ (starts[0].eventType, 1);
    EXPECT_EQ (starts[0].parameters, pairs ({ { "group", "public" } }));
    EXPECT_EQ (recorder->named ("ViewState")[0].eventType, 3);
}

TEST_F (MivuAnalyticsTest, CancelledQuitEndsTheSessionWithoutStartingAnother)
{
    auto analytics = std::make_unique<MivuAnalytics>();
    analytics->init (appRoot, runtimeRoot);

    RuntimeProperties app;
    app.wrap (runtimeRoot);

    auto quitRequestThenCancel = [&]
    {
        app.setValue (1, RuntimeProperties::PreferredQuitStatePropertyId, false);
        app.triggerSystemRequestedQuit();
        app.setValue (0, RuntimeProperties::PreferredQuitStatePropertyId, false);
    };

    quitRequestThenCancel();
    ASSERT_EQ (recorder->named ("sessionEnd").size(), 1u);
    EXPECT_EQ (recorder->named ("sessionStart").size(), 1u);

    juce::Thread::sleep (30);
    quitRequestThenCancel();

    const auto ends = recorder->named ("sessionEnd");
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_EQ (recorder->named ("sessionStart").size(), 1u);
    EXPECT_EQ (ends[0].eventType, 2);
    EXPECT_EQ (ends[0].parameters["group"], "public");

    // Both measured from the one start: the second is the longer.
    const double first = ends[0].parameters["sessionDurtaion"].getDoubleValue();
    const double second = ends[1].parameters["sessionDurtaion"].getDoubleValue();
    EXPECT_GE (first, 0.0);
    EXPECT_GE (second - first, 0.025);

    // Suspending ends a session, resuming starts one.
    app.triggerAppSuspended();
    app.triggerAppResumed();
    EXPECT_EQ (recorder->named ("sessionEnd").size(), 3u);
    EXPECT_EQ (recorder->named ("sessionStart").size(), 2u);
}

TEST_F (MivuAnalyticsTest, SavedEventsFileHasTheExactFormat)
{
    BatchRecordingAnalytics analytics;
    analytics.init (appRoot, runtimeRoot);

    // Past the dispatcher's own restore at its start.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! analytics.takenBatches().empty(); }, 5000));

    const std::deque<Event> events {
        { "sessionStart", 1, 4000000000u, pairs ({ { "group", "public" } }),
          "01234567000000000000000000000000", pairs ({ { "group", "public" } }) },
        { "a rather long event name to make the line wrap", 3, 1234u,
          pairs ({ { "screenView", "home" }, { "extra", "x&y" } }),
          "01234567000000000000000000000000", pairs ({ { "group", "public" } }) },
    };

    analytics.saveUnloggedEvents (events);

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<events>\r\n"
        "  <google_analytics_event name=\"sessionStart\" type=\"1\" timestamp=\"-294967296\" user_id=\"01234567000000000000000000000000\">\r\n"
        "    <parameters group=\"public\"/>\r\n"
        "    <user_properties group=\"public\"/>\r\n"
        "  </google_analytics_event>\r\n"
        "  <google_analytics_event name=\"a rather long event name to make the line wrap\" type=\"3\"\r\n"
        "                          timestamp=\"1234\" user_id=\"01234567000000000000000000000000\">\r\n"
        "    <parameters screenView=\"home\" extra=\"x&amp;y\"/>\r\n"
        "    <user_properties group=\"public\"/>\r\n"
        "  </google_analytics_event>\r\n"
        "</events>\r\n";

    EXPECT_EQ (savedFile().loadFileAsString(), expected);

    // Read back as they went in, the time stamp's full 32 bits included.
    std::deque<Event> restored;
    analytics.restoreUnloggedEvents (restored);
    ASSERT_EQ (restored.size(), 2u);
    EXPECT_EQ (restored[0].timestamp, 4000000000u);
    EXPECT_EQ (restored[1].name, events[1].name);
    EXPECT_EQ (restored[1].eventType, 3);
    EXPECT_EQ (restored[1].parameters, events[1].parameters);
    EXPECT_EQ (restored[1].userProperties, events[1].userProperties);
    EXPECT_EQ (restored[1].userID, events[1].userID);
    EXPECT_FALSE (savedFile().exists());
}

TEST_F (MivuAnalyticsTest, EventsLeftAtExitAreSavedAndRestoredInBatchesAtTheNextStart)
{
    {
        auto analytics = std::make_unique<MivuAnalytics>();
        analytics->init (appRoot, runtimeRoot);

        // Far more than one batch a second can take.
        for (int i = 0; i < 60; ++i)
            juce::Analytics::getInstance()->logEvent ("burst", pairs ({ { "n", juce::String (i).toRawUTF8() } }), 0);
    }

    const auto logged = recorder->all();
    ASSERT_EQ (logged.size(), 61u);

    auto document = juce::parseXML (savedFile());
    ASSERT_NE (document, nullptr);
    ASSERT_EQ (document->getTagName(), "events");

    // The file holds the tail of what was logged, in order; the batches
    // taken before the stop (20 at most each, one a second) are gone.
    const int saved = document->getNumChildElements();
    EXPECT_GE (saved, 61 - 40);
    EXPECT_LE (saved, 61);

    int index = 61 - saved;
    for (auto* element : document->getChildIterator())
    {
        const auto& event = logged[(size_t) index++];
        EXPECT_EQ (element->getTagName(), "google_analytics_event");
        EXPECT_EQ (element->getStringAttribute ("name"), event.name);
        EXPECT_EQ ((juce::uint32) element->getIntAttribute ("timestamp"), event.timestamp);
    }

    // The whole text: these short attributes stay on one line.
    juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<events>\r\n";
    for (int i = 61 - saved; i < 61; ++i)
    {
        const auto& e = logged[(size_t) i];
        expected << "  <google_analytics_event name=\"" << e.name << "\" type=\"" << e.eventType
                 << "\" timestamp=\"" << (int) e.timestamp << "\" user_id=\"01234567000000000000000000000000\">\r\n"
                 << "    <parameters " << e.parameters.getAllKeys()[0] << "=\"" << e.parameters.getAllValues()[0] << "\"/>\r\n"
                 << "    <user_properties group=\"public\"/>\r\n"
                 << "  </google_analytics_event>\r\n";
    }
    expected << "</events>\r\n";
    EXPECT_EQ (savedFile().loadFileAsString(), expected);

    // Next start: the saved events come first, at most 20 a batch, and the
    // file is deleted.
    auto next = std::make_unique<BatchRecordingAnalytics>();
    next->init (appRoot, runtimeRoot);

    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        size_t taken = 0;
        for (auto& batch : next->takenBatches())
            taken += batch.size();
        return taken >= (size_t) saved;
    }, 15000));

    EXPECT_FALSE (savedFile().exists());

    std::vector<Event> taken;
    for (auto& batch : next->takenBatches())
    {
        EXPECT_LE (batch.size(), 20u);
        taken.insert (taken.end(), batch.begin(), batch.end());
    }

    for (int i = 0; i < saved; ++i)
        EXPECT_EQ (taken[(size_t) i].timestamp, logged[(size_t) (61 - saved + i)].timestamp);

    if (saved > 20)
    {
        EXPECT_GE (next->takenBatches().size(), 2u);
    }
}

TEST_F (MivuAnalyticsTest, ForeignFileIsLeftAloneThenReplacedAtTheNextSave)
{
    const juce::String foreign = "<?xml version=\"1.0\"?>\n<notevents><google_analytics_event name=\"x\"/></notevents>\n";
    writeSavedFile (foreign);

    auto analytics = std::make_unique<BatchRecordingAnalytics>();
    analytics->init (appRoot, runtimeRoot);

    // The dispatcher has run its restore once it takes the session start.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! analytics->takenBatches().empty(); }, 5000));
    EXPECT_EQ (analytics->takenBatches()[0].size(), 1u);
    EXPECT_EQ (analytics->takenBatches()[0][0].name, "sessionStart");
    EXPECT_EQ (savedFile().loadFileAsString(), foreign);

    const std::deque<Event> events { { "later", 0, 7u, {}, "id", {} } };
    analytics->saveUnloggedEvents (events);

    auto document = juce::parseXML (savedFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "events");
    ASSERT_EQ (document->getNumChildElements(), 1);
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("name"), "later");

    // An earlier "events" document is kept and added to.
    analytics->saveUnloggedEvents (events);
    EXPECT_EQ (juce::parseXML (savedFile())->getNumChildElements(), 2);
}

TEST_F (MivuAnalyticsTest, AFileTheParserCannotSafelyReadRestoresNothingAndIsLeftAlone)
{
    // Found by fuzzing: the first two made the restore at start-up hang.
    // Nested fifty thousand deep, it overflowed the stack of the thread
    // that restores.
    const auto deep = "<events>" + juce::String::repeatedString ("<google_analytics_event>", 50000) + "</events>";
    const char* const cases[] = {
        "<events><google_analytics_event name=\"s\xde\" type=\"1\"/></events>",
        "<events><?x?>text<google_analytics_event name=\"s\" type=\"1\"/></events>",
        deep.toRawUTF8(),
    };

    MivuAnalytics analytics;
    analytics.init (appRoot, runtimeRoot);

    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (savedFile().replaceWithData (text, std::strlen (text)));

        std::deque<Event> restored;
        analytics.restoreUnloggedEvents (restored);
        EXPECT_TRUE (restored.empty());

        juce::MemoryBlock left;
        ASSERT_TRUE (savedFile().loadFileAsData (left));
        EXPECT_EQ (left, juce::MemoryBlock (text, std::strlen (text)));
    }
}

TEST (MivuAnalyticsExit, JuceShutDownStopsTheDestinationOnceAndKeepsWhatWasLeft)
{
    TempFolder temp;
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { MIVU_ANALYTICS_EXIT_CHILD, temp.folder.getFullPathName(), "45" },
                              juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));

    // No double deletion between juce::Analytics, which owns its
    // destinations, and the shut-down list that also holds this one.
    EXPECT_EQ (child.getExitCode(), 0u) << output;

    auto document = juce::parseXML (temp.folder.getChildFile ("Quorvent/Mivu/mivuAnalytics.oal"));
    ASSERT_NE (document, nullptr) << output;
    EXPECT_EQ (document->getTagName(), "events");

    // 46 events with the session start; the dispatcher took at most two
    // batches of at most 20 before it stopped. The last one logged is last.
    const int saved = document->getNumChildElements();
    EXPECT_GE (saved, 46 - 40);
    EXPECT_LE (saved, 46);
    auto* last = document->getChildElement (saved - 1);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getStringAttribute ("name"), "burst");
    EXPECT_EQ (last->getChildByName ("parameters")->getStringAttribute ("n"), "44");
}
