#include "platform/CloudHost.h"

#include "foundation/MivuAppProperties.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
    // A persistent root with its settings child, followed by the host for the
    // test's lifetime.
    struct AttachedSettings
    {
        AttachedSettings()
        {
            appProperties.init (root, true);
            CloudHost::attachToSettings (root);
        }

        ~AttachedSettings() { CloudHost::attachToSettings ({}); }

        void set (const juce::String& url)
        {
            appProperties.getValueTree().setProperty (CloudHost::CloudHostUrlPropertyId, url, nullptr);
        }

        juce::ValueTree root { "MivuApp" };
        MivuAppProperties appProperties;
    };
}

TEST (CloudHost, AcceptsHttpsAndLoopbackHttpOnly)
{
    struct Case
    {
        const char* url;
        bool accepted;
    };

    const Case cases[] = {
        { "", true },
        { "https://files.example.com/mivu", true },
        { "HTTPS://files.example.com:8443/mivu/", true },
        { "http://127.0.0.1:8080", true },
        { "http://localhost/", true },
        { "http://LOCALHOST:1/x/", true },
        { "http://[::1]:9000/", true },
        { "http://example.com/", false },
        { "http://127.0.0.2/", false },
        { "http://localhost.example.com/", false },
        { "http://127.0.0.1@example.com/", false },
        { "https://user:secret@files.example.com/", false },
        { "ftp://files.example.com/", false },
        { "file:///tmp/feeds/", false },
        { "https://", false },
        { "https:///path", false },
        { "http://127.0.0.1:/", false },
        { "http://127.0.0.1:99999/", false },
        { "http://[::1/", false },
        { "https://files.example.com/a b/", false },
        { "https://files.example.com/?x=1", false },
        { "files.example.com/mivu", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (CloudHost::whyRefused (c.url).isEmpty(), c.accepted) << CloudHost::whyRefused (c.url);
    }
}

TEST (CloudHost, FollowsTheSettingAndBuildsItsAddresses)
{
    AttachedSettings settings;
    EXPECT_FALSE (CloudHost::isConfigured());
    EXPECT_EQ (CloudHost::getFirmwareFeedUrl(), "");
    EXPECT_EQ (CloudHost::getUpdateUtilitiesPrefix(), "");

    settings.set ("http://127.0.0.1:4321/mivu");
    EXPECT_EQ (CloudHost::getBaseUrl(), "http://127.0.0.1:4321/mivu/");
    EXPECT_TRUE (CloudHost::getUpdateUtilitiesPrefix().endsWith ("/mivu/UpdateUtilities/"));
    EXPECT_TRUE (CloudHost::getFirmwareFeedUrl().startsWith ("http://127.0.0.1:4321/mivu/"));
    EXPECT_TRUE (CloudHost::getFirmwareFeedUrl().endsWith ("/appcast_fw.xml"));
    EXPECT_TRUE (CloudHost::getAppUpdateFeedUrl().endsWith ("/appcast_beta.xml"));
    EXPECT_EQ (CloudHost::resolve ("/tutorials/Tutorials.otix"), "http://127.0.0.1:4321/mivu/tutorials/Tutorials.otix");

    // Settings loaded from the file arrive as a new child.
    juce::ValueTree loaded (MivuAppProperties::MivuAppPropertiesId);
    loaded.setProperty (CloudHost::CloudHostUrlPropertyId, "https://files.example.com/", nullptr);
    settings.root.removeChild (settings.appProperties.getValueTree(), nullptr);
    EXPECT_FALSE (CloudHost::isConfigured());
    settings.root.appendChild (loaded, nullptr);
    EXPECT_EQ (CloudHost::getBaseUrl(), "https://files.example.com/");

    CloudHost::attachToSettings ({});
    EXPECT_FALSE (CloudHost::isConfigured());
}

TEST (CloudHost, RefusedAddressIsLoggedOnceAndMeansNoHost)
{
    AttachedSettings settings;
    mivutest::LogCapture log;

    settings.set ("https://files.example.com/");
    settings.set ("http://files.example.com/");
    EXPECT_FALSE (CloudHost::isConfigured());
    EXPECT_EQ (CloudHost::getFirmwareFeedUrl(), "");
    EXPECT_TRUE (log.waitFor ("Refused cloud host address \"http://files.example.com/\""));

    // Another write of the same refused value is not logged again; the next
    // refusal is, and once it has arrived the first one is still alone.
    settings.appProperties.getValueTree().sendPropertyChangeMessage (CloudHost::CloudHostUrlPropertyId);
    settings.set ("ftp://files.example.com/");
    EXPECT_TRUE (log.waitFor ("Refused cloud host address \"ftp://files.example.com/\""));
    int refusals = 0;
    for (auto& line : log.lines())
        refusals += line.contains ("Refused cloud host address \"http://files.example.com/\"") ? 1 : 0;
    EXPECT_EQ (refusals, 1);

    settings.set ("http://127.0.0.1:1/");
    EXPECT_TRUE (CloudHost::isConfigured());
}

TEST (CloudHost, ScopedOverrideWinsOverTheSettingForItsLifetime)
{
    AttachedSettings settings;
    settings.set ("https://files.example.com/");
    {
        CloudHost::ScopedOverride useServer ("http://127.0.0.1:5555");
        EXPECT_EQ (CloudHost::getBaseUrl(), "http://127.0.0.1:5555/");
        {
            CloudHost::ScopedOverride refused ("http://example.org/");
            EXPECT_FALSE (CloudHost::isConfigured());
        }
        EXPECT_EQ (CloudHost::getBaseUrl(), "http://127.0.0.1:5555/");
    }
    EXPECT_EQ (CloudHost::getBaseUrl(), "https://files.example.com/");
}
