#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The one cloud file host the application reads from: the firmware feed and
// bundles, the flashing-tool archives, the application update feed and the
// tutorials. Its base URL is the setting "cloudHostUrl" of
// "MivuAppProperties", empty by default so that nothing is fetched until it is
// set. Only https is accepted, or plain http to this machine (127.0.0.1,
// localhost, [::1]); any other address is refused with a log line and counts
// as no host. Readable from any thread.
class CloudHost
{
public:
    inline static const juce::Identifier CloudHostUrlPropertyId { "cloudHostUrl" };

    // Folders and files on the host.
    inline static const juce::String updateUtilitiesFolder { "UpdateUtilities/" };
    inline static const juce::String firmwareFeedPath { "firmware/appcast_fw.xml" };
    inline static const juce::String appUpdateFeedPath { "updates/appcast_beta.xml" };

    // The accepted base URL, ending in "/", or an empty text when none is set
    // or the setting was refused.
    static juce::String getBaseUrl();
    static bool isConfigured() { return getBaseUrl().isNotEmpty(); }

    // The base URL followed by a path relative to it; an empty text without a host.
    static juce::String resolve (const juce::String& relativePath);

    // The flashing-tools folder, ending in "UpdateUtilities/" (empty without a host).
    static juce::String getUpdateUtilitiesPrefix() { return resolve (updateUtilitiesFolder); }
    // The firmware feed "appcast_fw.xml" and the application update feed
    // "appcast_beta.xml" (empty without a host).
    static juce::String getFirmwareFeedUrl() { return resolve (firmwareFeedPath); }
    static juce::String getAppUpdateFeedUrl() { return resolve (appUpdateFeedPath); }

    // Checks a candidate base URL: an empty text when it is accepted (an empty
    // candidate included, meaning no host), otherwise why it is refused.
    static juce::String whyRefused (const juce::String& candidate);

    // The same rule for one address to fetch (a query is allowed, a fragment
    // is ignored): an empty text when it may be fetched, otherwise why not.
    // Every download from outside, and every redirect it meets, goes through it.
    static juce::String whyAddressRefused (const juce::String& address);

    // Follows the setting in this tree: the "MivuAppProperties" tree itself or
    // the persistent root that holds it. Replaces an earlier attachment; an
    // invalid tree detaches (no host). Message thread, like every write of
    // the settings.
    static void attachToSettings (juce::ValueTree settingsTree);

    // Uses this base URL in place of the setting for its own lifetime, checked
    // like the setting; an enclosing override comes back when it ends.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (const juce::String& baseUrl);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        std::optional<juce::String> previous;
    };

private:
    CloudHost() = delete;
};
