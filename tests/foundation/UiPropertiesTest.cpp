#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"

#include <gtest/gtest.h>

namespace
{
    struct RecordingUi : UiProperties
    {
        RecordingUi()
        {
            onSettingsViewStateChange = [this] (bool b) { events.add ("settings:" + juce::String ((int) b)); };
            onContentViewChange = [this] (juce::String v) { events.add ("contentView:" + v); };
            onContentBrowserViewChange = [this] (juce::String v) { events.add ("browserView:" + v); };
            onSearchTextChange = [this] (juce::String v) { events.add ("search:" + v); };
            onAddButtonClicked = [this] { events.add ("add"); };
            onBluetoothButtonClicked = [this] { events.add ("bluetooth"); };
            onTutorialsViewStateChange = [this] (bool b) { events.add ("tutorials:" + juce::String ((int) b)); };
            onLoadingIndicatorVisibleChange = [this] (bool visible, bool force)
            {
                events.add ("loading:" + juce::String ((int) visible) + "," + juce::String ((int) force));
            };
            onBrowserTabsBottomYChange = [this] (int y) { events.add ("tabsBottom:" + juce::String (y)); };
        }

        juce::StringArray events;
    };

    // The run-time root with the UI tree below it, as the main component builds it.
    struct UiPropertiesTest : testing::Test
    {
        UiPropertiesTest()
        {
            runtime.init ({}, true);
            main.init (runtime.getValueTree(), true);
            header.init (runtime.getValueTree(), true);
            browser.init (runtime.getValueTree(), true);
            for (auto* w : { &main, &header, &browser })
                w->startListening();
        }

        RuntimeProperties runtime;
        RecordingUi main, header, browser;
    };
}

TEST_F (UiPropertiesTest, OneUiTreeUnderTheRuntimeRootWithItsDefaults)
{
    const auto ui = main.getValueTree();
    EXPECT_EQ (ui.getParent(), runtime.getValueTree());
    EXPECT_EQ (runtime.getValueTree().getNumChildren(), 1);
    EXPECT_EQ (header.getValueTree(), ui);

    EXPECT_FALSE ((bool) ui["settingsViewState"]);
    EXPECT_FALSE ((bool) ui["tutorialsViewState"]);
    EXPECT_EQ (ui["contentBrowserView"].toString(), "browserSongs");
    EXPECT_EQ (ui["contentView"].toString(), "home");
    EXPECT_TRUE ((bool) ui["addButtonClicked"]);
    EXPECT_TRUE ((bool) ui["bluetoothButtonClicked"]);
    for (auto* absent : { "searchText", "loadingIndicatorVisible", "ForceLoadingIndicatorVisible", "browserTabsBottomY" })
        EXPECT_FALSE (ui.hasProperty (absent)) << absent;
}

TEST_F (UiPropertiesTest, LoadingIndicatorReachesEveryWrapperIncludingTheCallerAndRestoresTheFlag)
{
    for (bool flagBefore : { true, false })
    {
        SCOPED_TRACE (flagBefore);
        main.setOnlyNotifyOnChange (flagBefore);
        for (auto* w : { &main, &header, &browser })
            w->events.clear();

        main.setLoadingIndicatorVisible (true, true, true);
        main.setLoadingIndicatorVisible (true, true, false); // nothing changes, still announced
        main.setLoadingIndicatorVisible (false, true, false);

        EXPECT_EQ (main.getOnlyNotifyOnChange(), flagBefore);
        EXPECT_FALSE ((bool) main.getValueTree()["loadingIndicatorVisible"]);
        EXPECT_TRUE ((bool) main.getValueTree()["ForceLoadingIndicatorVisible"]);

        // The last call changed only "loadingIndicatorVisible", so its own
        // message skips the caller while the forced one reaches everybody.
        const juce::StringArray expectedOthers { "loading:1,1", "loading:1,1", "loading:0,1" };
        EXPECT_EQ (header.events, expectedOthers);
        EXPECT_EQ (browser.events, expectedOthers);
        EXPECT_EQ (main.events, juce::StringArray ({ "loading:1,1", "loading:1,1" }));
        main.setLoadingIndicatorVisible (true, false, true); // back to a changed state for the next round
    }
}

TEST_F (UiPropertiesTest, ListenersOfVisibleReadTheNewForceValue)
{
    header.setLoadingIndicatorVisible (true, false, false);
    main.events.clear();

    header.setLoadingIndicatorVisible (true, true, false);
    EXPECT_EQ (main.events, juce::StringArray ("loading:1,1"));

    main.events.clear();
    header.setValue<bool> (false, UiProperties::LoadingIndicatorForceId, false);
    EXPECT_TRUE (main.events.isEmpty());
}

TEST_F (UiPropertiesTest, ContentViewHonoursNotifySelf)
{
    main.setContentView (UiProperties::ContentViewBrowserString, false);
    EXPECT_TRUE (main.events.isEmpty());
    EXPECT_EQ (header.events, juce::StringArray ("contentView:browser"));

    main.setContentView (UiProperties::ContentViewHomeString, true);
    EXPECT_EQ (main.events, juce::StringArray ("contentView:home"));

    header.events.clear();
    main.setBrowserViewState (UiProperties::ContentBrowserViewPresets);
    EXPECT_EQ (main.events, juce::StringArray ("contentView:home"));
    EXPECT_EQ (header.events, juce::StringArray ("browserView:browserPresets"));
}

TEST_F (UiPropertiesTest, EachPropertyReachesItsOwnCallbackWithItsValue)
{
    struct Case { std::function<void (UiProperties&)> write; const char* event; };
    const std::vector<Case> cases {
        { [] (UiProperties& u) { u.setValue<bool> (true, UiProperties::SettingsViewStatePropertyId, false); }, "settings:1" },
        { [] (UiProperties& u) { u.setValue<juce::String> ("drums", UiProperties::SearchTextPropertyId, false); }, "search:drums" },
        { [] (UiProperties& u) { u.toggleValue (UiProperties::AddButtonClickedPropertyId, false); }, "add" },
        { [] (UiProperties& u) { u.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, false); }, "bluetooth" },
        { [] (UiProperties& u) { u.setValue<bool> (true, UiProperties::TutorialsViewStatePropertyId, false); }, "tutorials:1" },
        { [] (UiProperties& u) { u.setValue<int> (84, UiProperties::BrowserTabsBottomY, false); }, "tabsBottom:84" },
        { [] (UiProperties& u) { u.setValue<juce::String> ("x", "unrelated", false); }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event == nullptr ? "unrelated" : c.event);
        header.events.clear();
        browser.events.clear();
        c.write (browser);
        EXPECT_EQ (header.events, c.event == nullptr ? juce::StringArray() : juce::StringArray (c.event));
        EXPECT_TRUE (browser.events.isEmpty());
    }

    EXPECT_FALSE ((bool) main.getValueTree()["bluetoothButtonClicked"]);
}
