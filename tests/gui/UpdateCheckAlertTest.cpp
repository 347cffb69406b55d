#include "app/LinuxUpdateFramework.h"
#include "platform/CloudHost.h"
#include "tests/support/X11Probe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::AlertWindow* shownAlert()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                if (alert->isShowing())
                    return alert;
        return nullptr;
    }

    const char* feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
        "<item><enclosure url=\"https://example.invalid/Mivu-0.16.0.tar.gz\" version=\"0.16.0\" length=\"1\" sha256=\"00\"/></item>"
        "</channel></rss>";
}

TEST (UpdateCheckAlert, UserRequestShowsTheAnswerInAnAlertOnTheScreen)
{
    mivutest::LocalHttpServer server;
    CloudHost::ScopedOverride host (server.getBaseUrl());
    server.setRoute ("/" + CloudHost::appUpdateFeedPath, mivutest::LocalHttpServer::Response::text (200, feed));

    struct Case { const char* what; bool served; juce::String title; };
    const Case cases[] = {
        { "a newer version", true, "Update Available" },
        { "no feed on the host", false, "Update Check Failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.served)
            server.removeRoute ("/" + CloudHost::appUpdateFeedPath);

        LinuxUpdateFramework updater ("0.15.36");
        updater.setFeedUrl (CloudHost::getAppUpdateFeedUrl());
        updater.checkForUpdatesOnUserRequest();

        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return (alert = shownAlert()) != nullptr; }, 20000));
        EXPECT_EQ (alert->getName(), c.title);

        const auto native = (unsigned long) (juce::pointer_sized_uint) alert->getWindowHandle();
        // On the server and painted: more than a blank window's one colour.
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            x11probe::nudge (native);
            return x11probe::isViewable (native) && x11probe::distinctColours (native) > 2;
        }, 10000));

        alert->exitModalState (0);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return shownAlert() == nullptr; }, 10000));
    }

    // Only the feed was asked for.
    for (auto& request : server.getRequests())
        EXPECT_EQ (request.path, "/" + CloudHost::appUpdateFeedPath);
}

TEST (UpdateCheckAlert, AlertTextsNameTheVersions)
{
    LinuxUpdateFramework::Outcome newer;
    newer.newer = true;
    newer.newestVersion = "0.16.0";

    LinuxUpdateFramework::Outcome same;
    same.newestVersion = "0.15.36";

    LinuxUpdateFramework::Outcome failed;
    failed.failed = true;
    failed.error = "HTTP status 404";

    struct Case { LinuxUpdateFramework::Outcome outcome; const char* title; const char* message; };
    const Case cases[] = {
        { newer, "Update Available", "Mivu 0.16.0 is available. You have version 0.15.36." },
        { same, "No Update Available", "Mivu 0.15.36 is the newest version." },
        { failed, "Update Check Failed", "The update information could not be read: HTTP status 404" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (LinuxUpdateFramework::alertTitle (c.outcome), c.title);
        EXPECT_EQ (LinuxUpdateFramework::alertMessage (c.outcome, "0.15.36"), c.message);
    }
}
