#include "platform/CloudHost.h"

#include "foundation/DebugLog.h"

#include <memory>
#include <mutex>
#include <optional>

namespace
{
    const juce::Identifier appPropertiesType { "MivuAppProperties" };

    struct HostState
    {
        std::mutex lock;
        juce::String fromSetting;              // accepted value of the setting
        std::optional<juce::String> override;  // accepted value of a ScopedOverride
        juce::String lastRefused;              // so a refusal is logged once
    };

    HostState& state()
    {
        static HostState hostState;
        return hostState;
    }

    // Accepted and ending in "/", or empty (refusals are logged).
    juce::String acceptedForm (const juce::String& candidate)
    {
        const auto text = candidate.trim();
        const auto reason = CloudHost::whyRefused (text);

        auto& host = state();
        if (reason.isNotEmpty())
        {
            bool logIt;
            {
                std::lock_guard<std::mutex> guard (host.lock);
                logIt = host.lastRefused != text;
                host.lastRefused = text;
            }
            if (logIt)
                DebugLog ("CloudHost", "Refused cloud host address \"" + text + "\": " + reason
                                           + "; nothing is fetched from it");
            return {};
        }

        {
            std::lock_guard<std::mutex> guard (host.lock);
            host.lastRefused = {};
        }

        if (text.isEmpty())
            return {};
        return text.endsWithChar ('/') ? text : text + "/";
    }

    // Listens to the settings tree and copies the setting whenever it may
    // have changed, so other threads never touch the tree.
    class SettingsFollower : private juce::ValueTree::Listener
    {
    public:
        explicit SettingsFollower (juce::ValueTree tree) : settings (std::move (tree))
        {
            settings.addListener (this);
            refresh();
        }

        ~SettingsFollower() override { settings.removeListener (this); }

        void refresh()
        {
            const auto appProperties = settings.hasType (appPropertiesType) ? settings
                                                                            : settings.getChildWithName (appPropertiesType);
            const auto value = appProperties.getProperty (CloudHost::CloudHostUrlPropertyId).toString();
            const auto accepted = acceptedForm (value);

            std::lock_guard<std::mutex> guard (state().lock);
            state().fromSetting = accepted;
        }

    private:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
        {
            if (id == CloudHost::CloudHostUrlPropertyId && tree.hasType (appPropertiesType))
                refresh();
        }

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
        {
            if (child.hasType (appPropertiesType))
                refresh();
        }

        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override
        {
            if (child.hasType (appPropertiesType))
                refresh();
        }

        void valueTreeRedirected (juce::ValueTree&) override { refresh(); }

        juce::ValueTree settings;
    };

    std::unique_ptr<SettingsFollower>& follower()
    {
        static std::unique_ptr<SettingsFollower> instance;
        return instance;
    }

    bool isLoopbackHost (const juce::String& host)
    {
        const auto lower = host.toLowerCase();
        return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
    }
}

namespace
{
    // Shared by the base-address and the fetch-address checks.
    juce::String whyNotFetchable (const juce::String& candidate, bool isBase)
    {
        for (auto character : candidate)
            if (character <= ' ' || character == 0x7f)
                return "it holds a space or a control character";

        if (isBase && candidate.containsAnyOf ("?#"))
            return "a base address has no query or fragment";

        const auto lower = candidate.toLowerCase();
        const bool secure = lower.startsWith ("https://");
        if (! secure && ! lower.startsWith ("http://"))
            return "only https, or http to this machine, is accepted";

        // The authority ends at the path, the query or the fragment, as it
        // does for the HTTP client: "http://localhost#@elsewhere/" names localhost.
        const auto afterScheme = candidate.fromFirstOccurrenceOf ("://", false, false);
        const auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");
        const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);

        // Credentials in an address would travel in every request and log line;
        // "http://127.0.0.1@elsewhere" would not even go to this machine.
        if (authority.containsChar ('@'))
            return "an address with user information is not accepted";
        if (authority.containsChar ('\\') || authority.containsChar ('%'))
            return "the host is malformed";

        juce::String host, port;
        if (authority.startsWithChar ('['))
        {
            if (! authority.containsChar (']'))
                return "the host is malformed";
            host = authority.upToFirstOccurrenceOf ("]", true, false);
            const auto rest = authority.fromFirstOccurrenceOf ("]", false, false);
            if (rest.isNotEmpty() && ! rest.startsWithChar (':'))
                return "the host is malformed";
            port = rest.fromFirstOccurrenceOf (":", false, false);
            if (rest.isNotEmpty() && port.isEmpty())
                return "the port is malformed";
        }
        else
        {
            host = authority.upToFirstOccurrenceOf (":", false, false);
            if (authority.containsChar (':'))
            {
                port = authority.fromFirstOccurrenceOf (":", false, false);
                if (port.isEmpty())
                    return "the port is malformed";
            }
        }

        if (host.isEmpty())
            return "it names no host";

        if (port.isNotEmpty() && (! port.containsOnly ("0123456789") || port.length() > 5
                                  || port.getIntValue() < 1 || port.getIntValue() > 65535))
            return "the port is malformed";

        if (! secure && ! isLoopbackHost (host))
            return "plain http is accepted only to 127.0.0.1, localhost or [::1]";

        return {};
    }
}

juce::String CloudHost::whyRefused (const juce::String& candidate)
{
    if (candidate.isEmpty())
        return {};
    return whyNotFetchable (candidate, true);
}

juce::String CloudHost::whyAddressRefused (const juce::String& address)
{
    if (address.isEmpty())
        return "there is no address";
    return whyNotFetchable (address, false);
}

juce::String CloudHost::getBaseUrl()
{
    auto& host = state();
    std::lock_guard<std::mutex> guard (host.lock);
    return host.override.has_value() ? *host.override : host.fromSetting;
}

juce::String CloudHost::resolve (const juce::String& relativePath)
{
    const auto base = getBaseUrl();
    if (base.isEmpty())
        return {};
    return base + relativePath.trimCharactersAtStart ("/");
}

void CloudHost::attachToSettings (juce::ValueTree settingsTree)
{
    auto& current = follower();
    current.reset();

    if (settingsTree.isValid())
    {
        current = std::make_unique<SettingsFollower> (settingsTree);
        return;
    }

    std::lock_guard<std::mutex> guard (state().lock);
    state().fromSetting = {};
}

CloudHost::ScopedOverride::ScopedOverride (const juce::String& baseUrl)
{
    const auto accepted = acceptedForm (baseUrl);
    std::lock_guard<std::mutex> guard (state().lock);
    previous = state().override;
    state().override = accepted;
}

CloudHost::ScopedOverride::~ScopedOverride()
{
    std::lock_guard<std::mutex> guard (state().lock);
    state().override = previous;
}
