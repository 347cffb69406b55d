#include "foundation/RuntimeProperties.h"

#include <gtest/gtest.h>

namespace
{
    // Records every callback of one wrapper as "name" or "name:value".
    struct RecordingRuntime : RuntimeProperties
    {
        RecordingRuntime()
        {
            onLayoutChange = [this] (juce::String layout) { events.add ("layout:" + layout); };
            onQuitStateChange = [this] (QuitState s) { events.add ("quitState:" + juce::String ((int) s)); };
            onAppSuspended = [this] { events.add ("appSuspended"); };
            onAppResumed = [this] { events.add ("appResumed"); };
            onMinimiseButtonPressed = [this] { events.add ("minimise"); };
            onMaximiseButtonPressed = [this] { events.add ("maximise"); };
            onSystemRequestedQuit = [this] { events.add ("systemRequestedQuit"); };
            onWindowMoved = [this] { events.add ("windowMoved"); };
        }

        juce::StringArray events;
    };
}

TEST (RuntimeProperties, FreshTreeHoldsDefaultsWithEveryTriggerTrue)
{
    RuntimeProperties app;
    app.init ({}, true);
    const auto tree = app.getValueTree();

    ASSERT_TRUE (tree.hasType ("Runtime"));
    EXPECT_FALSE (tree.getParent().isValid());
    EXPECT_TRUE (tree.hasProperty ("appDataPath"));
    EXPECT_EQ (tree["appDataPath"].toString(), "");
    EXPECT_EQ (tree["appVersion"].toString(), "0.0.0");
    EXPECT_EQ (tree["layout"].toString(), "unknown");
    EXPECT_TRUE (tree["quitState"].isInt());
    EXPECT_EQ ((int) tree["quitState"], 0);
    EXPECT_FALSE (tree.hasProperty ("preferredQuitState"));

    for (auto* id : { "appSuspended", "appResumed", "minimisedButtonPressed", "maximiseButtonPressed", "systemRequestedQuit", "windowMoved" })
        EXPECT_TRUE ((bool) tree[id]) << id;
}

TEST (RuntimeProperties, TriggersReachEveryOtherWrapperButNotTheCaller)
{
    RecordingRuntime app, window, component;
    app.init ({}, true);
    window.wrap (app.getValueTree());
    component.wrap (app.getValueTree());
    app.startListening();
    window.startListening();
    component.startListening();

    struct Case { std::function<void (RuntimeProperties&)> fire; const char* event; const char* id; };
    const std::vector<Case> cases {
        { [] (RuntimeProperties& r) { r.triggerAppSuspended(); },          "appSuspended",        "appSuspended" },
        { [] (RuntimeProperties& r) { r.triggerAppResumed(); },            "appResumed",          "appResumed" },
        { [] (RuntimeProperties& r) { r.triggerMinimiseButtonPressed(); }, "minimise",            "minimisedButtonPressed" },
        { [] (RuntimeProperties& r) { r.triggerMaximiseButtonPressed(); }, "maximise",            "maximiseButtonPressed" },
        { [] (RuntimeProperties& r) { r.triggerSystemRequestedQuit(); },   "systemRequestedQuit", "systemRequestedQuit" },
        { [] (RuntimeProperties& r) { r.triggerWindowMoved(); },           "windowMoved",         "windowMoved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event);
        app.events.clear();
        window.events.clear();
        component.events.clear();

        // Two quick calls are two events, and the value flips back.
        c.fire (window);
        EXPECT_FALSE ((bool) app.getValueTree()[c.id]);
        c.fire (window);
        EXPECT_TRUE ((bool) app.getValueTree()[c.id]);

        const juce::StringArray twice { c.event, c.event };
        EXPECT_EQ (app.events, twice);
        EXPECT_EQ (component.events, twice);
        EXPECT_TRUE (window.events.isEmpty());
    }
}

TEST (RuntimeProperties, DispatchPassesLayoutAndQuitStateAndIgnoresTheRest)
{
    RecordingRuntime app, writer;
    app.init ({}, true);
    writer.wrap (app.getValueTree());
    app.startListening();

    writer.setValue<juce::String> (RuntimeProperties::LayoutPortrait, RuntimeProperties::LayoutPropertyId, false);
    writer.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
    writer.setValue<juce::String> ("1.2.3", RuntimeProperties::AppVersionPropertyId, false);
    writer.setValue<juce::String> ("/data", RuntimeProperties::AppDataPathPropertyId, false);
    writer.setValue<int> (1, RuntimeProperties::PreferredQuitStatePropertyId, false);

    // A child tree's own properties pass through the root's listener too.
    juce::ValueTree ui ("UI");
    app.getValueTree().appendChild (ui, nullptr);
    ui.setProperty ("contentView", "browser", nullptr);

    EXPECT_EQ (app.events, juce::StringArray ({ "layout:portrait", "quitState:1" }));
}

namespace
{
    // The application object's side of a quit request.
    int requestQuit (RuntimeProperties& app)
    {
        app.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, false);
        app.triggerSystemRequestedQuit();
        return (int) app.getValueTree()[RuntimeProperties::PreferredQuitStatePropertyId];
    }
}

TEST (RuntimeProperties, QuitHandshakeLetsAListenerPutTheQuitOffAndEndItLater)
{
    for (bool songTransferPending : { false, true })
    {
        SCOPED_TRACE (songTransferPending ? "transfer pending" : "idle");

        RuntimeProperties app, songLibrary;
        app.init ({}, true);
        songLibrary.wrap (app.getValueTree());

        int quitFlag = -1;
        app.onQuitStateChange = [&] (RuntimeProperties::QuitState s) { quitFlag = s; };
        songLibrary.onSystemRequestedQuit = [&]
        {
            if (songTransferPending)
                songLibrary.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::PreferredQuitStatePropertyId, false);
        };
        app.startListening();
        songLibrary.startListening();

        quitFlag = requestQuit (app);

        if (! songTransferPending)
        {
            EXPECT_EQ (quitFlag, 1);
            continue;
        }

        EXPECT_EQ (quitFlag, 0);
        EXPECT_EQ ((int) app.getValueTree()[RuntimeProperties::QuitStatePropertyId], 0);

        // The transfer ends: the library lets the application go.
        songLibrary.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
        EXPECT_EQ (quitFlag, 1);
    }
}
