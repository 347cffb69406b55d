#include "app/MivuAnalytics.h"
#include "app/AppDataFolder.h"
#include "app/FirebaseManager.h"
#include "foundation/DebugLog.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/OutsideText.h"

JUCE_IMPLEMENT_SINGLETON (MivuAnalytics)

namespace
{
    const juce::String eventsTag { "events" };
    const juce::String eventTag { "google_analytics_event" };
    const juce::String parametersTag { "parameters" };
    const juce::String userPropertiesTag { "user_properties" };

    juce::StringPairArray publicGroup()
    {
        juce::StringPairArray properties;
        properties.set ("group", "public");
        return properties;
    }

    void addPairs (juce::XmlElement& parent, const juce::String& tag, const juce::StringPairArray& pairs)
    {
        auto* child = parent.createNewChildElement (tag);

        for (int i = 0; i < pairs.size(); ++i)
            child->setAttribute (pairs.getAllKeys()[i], pairs.getAllValues()[i]);
    }

    // XmlElement::getChildByName would compare through hasTagName, which
    // asserts on a difference of case; here case is meant not to matter.
    juce::StringPairArray readPairs (const juce::XmlElement& parent, const juce::String& tag)
    {
        juce::StringPairArray pairs;

        for (auto* child : parent.getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase (tag))
            {
                for (int i = 0; i < child->getNumAttributes(); ++i)
                    pairs.set (child->getAttributeName (i), child->getAttributeValue (i));
                break;
            }
        }

        return pairs;
    }

    std::unique_ptr<juce::XmlElement> readEventsDocument (const juce::File& file)
    {
        auto document = OutsideText::parseXmlFile (file);

        if (document != nullptr && document->getTagName() == eventsTag)
            return document;

        return nullptr;
    }
}

MivuAnalytics::MivuAnalytics()
    : juce::ThreadedAnalyticsDestination ("MivuAnalyticsThread")
{
}

MivuAnalytics::~MivuAnalytics()
{
    shutDown();

    // juce::Analytics owns its destinations; when this one goes first it
    // must not be deleted again from there.
    if (auto* analytics = juce::Analytics::getInstanceWithoutCreating())
        analytics->getDestinations().removeObject (this, false);

    clearSingletonInstance();
}

void MivuAnalytics::shutDown()
{
    if (shutDownDone)
        return;

    shutDownDone = true;
    sessionTimer.reset();

    // The dispatcher takes a last batch: at once rather than at the end of
    // its period (it looks at the period every 100 ms), so the quit does not
    // wait a whole period for it.
    if (threadStarted)
    {
        setBatchPeriod (1);
        juce::Thread::sleep (lastBatchWaitMs);
    }

    stopAnalyticsThread (1000);
}

juce::String MivuAnalytics::userIdFromUuidText (const juce::String& uuidText)
{
    // Not MemoryBlock::loadFromHexString: it reads any letter as a digit.
    juce::uint8 bytes[16] = {};
    int digits = 0;

    for (auto c : uuidText)
    {
        const int value = juce::CharacterFunctions::getHexDigitValue (c);

        if (value < 0)
            continue;

        if (digits / 2 >= (int) sizeof (bytes))
            break;

        auto& byte = bytes[digits / 2];
        byte = (juce::uint8) ((digits % 2 == 0) ? (value << 4) : (byte | value));
        ++digits;
    }

    // A last odd digit pairs with nothing and is left out.
    if (digits % 2 != 0 && digits / 2 < (int) sizeof (bytes))
        bytes[digits / 2] = 0;

    return juce::String::toHexString (bytes, (int) sizeof (bytes), 0).toLowerCase();
}

juce::File MivuAnalytics::savedEventsLocation()
{
    return AppDataFolder::applicationDirectory().getChildFile (SavedEventsFileName);
}

void MivuAnalytics::init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot)
{
    FirebaseManager::getInstance();

    // Registered and started once: a second call only follows the new
    // trees, so the destination is never listed (and deleted) twice.
    if (threadStarted)
    {
        uiProperties.init (runtimeRoot, true);
        appProperties.init (appRoot, true);
        sessionTimer->wrap (runtimeRoot);
        return;
    }

    uiProperties.init (runtimeRoot, true);
    uiProperties.startListening();

    uiProperties.onContentViewChange = [this] (juce::String view) { logScreenView (view); };
    uiProperties.onContentBrowserViewChange = [this] (juce::String view) { logScreenView (view); };

    uiProperties.onTutorialsViewStateChange = [this] (bool shown)
    {
        logScreenView (shown ? juce::String ("Tutorials")
                             : ValueTreeWrapper::readValue<juce::String> (uiProperties.getValueTree(),
                                                                          UiProperties::ContentViewPropertyId));
    };

    // The settings panel changes "settingsViewState" before the content view
    // it returns to is settled, so the closing view is read when the posted
    // call runs.
    uiProperties.onSettingsViewStateChange = [this] (bool shown)
    {
        juce::WeakReference<MivuAnalytics> self (this);

        juce::MessageManager::callAsync ([self, shown]
        {
            if (auto* analytics = self.get())
                analytics->logScreenView (shown ? juce::String ("Settings")
                                                : ValueTreeWrapper::readValue<juce::String> (
                                                      analytics->uiProperties.getValueTree(),
                                                      UiProperties::ContentViewPropertyId));
        });
    };

    appProperties.init (appRoot, true);

    auto* analytics = juce::Analytics::getInstance();
    analytics->addDestination (this);
    analytics->setUserId (userIdFromUuidText (ValueTreeWrapper::readValue<juce::String> (
        appProperties.getValueTree(), MivuAppProperties::UserUuidId)));
    analytics->setUserProperties (publicGroup());

    savedEventsFile = savedEventsLocation();

    if (! savedEventsFile.getParentDirectory().isDirectory())
        savedEventsFile.getParentDirectory().createDirectory();

    if (! savedEventsFile.existsAsFile())
        savedEventsFile.create();

    setBatchPeriod (initialPeriodMs);
    startAnalyticsThread (initialPeriodMs);
    threadStarted = true;

    sessionTimer = std::make_unique<MivuSessionTimer>();
    sessionTimer->startSession();
    sessionTimer->wrap (runtimeRoot);

    auto* timer = sessionTimer.get();
    sessionTimer->onAppResumed = [timer] { timer->startSession(); };
    sessionTimer->onAppSuspended = [timer] { timer->endSesssion(); };
    sessionTimer->onSystemRequestedQuit = [timer] { timer->endSesssion(); };
    sessionTimer->startListening();
}

void MivuAnalytics::logScreenView (const juce::String& screen)
{
    juce::StringPairArray parameters;
    parameters.set (eventTypes[3], screen);
    juce::Analytics::getInstance()->logEvent ("ViewState", parameters, 3);
}

int MivuAnalytics::getMaximumBatchSize()
{
    return 20;
}

bool MivuAnalytics::logBatchedEvents (const juce::Array<AnalyticsEvent>&)
{
    periodMs = initialPeriodMs;
    setBatchPeriod (initialPeriodMs);
    return true;
}

void MivuAnalytics::stopLoggingEvents()
{
    const juce::ScopedLock sl (streamLock);
    stopRequested = true;
}

void MivuAnalytics::saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave)
{
    if (savedEventsFile == juce::File())
        return;

    auto document = readEventsDocument (savedEventsFile);

    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (eventsTag);

    for (const auto& event : eventsToSave)
    {
        auto* element = document->createNewChildElement (eventTag);
        element->setAttribute ("name", event.name);
        element->setAttribute ("type", event.eventType);
        element->setAttribute ("timestamp", (int) event.timestamp);
        element->setAttribute ("user_id", event.userID);
        addPairs (*element, parametersTag, event.parameters);
        addPairs (*element, userPropertiesTag, event.userProperties);
    }

    // The default text format: XML declaration, wrapped at 60, "\r\n".
    const auto result = SafeFileOperations::replaceFileContent (savedEventsFile, document->toString());

    if (result.failed())
        DebugLog ("MivuAnalytics", "Unable to save unsent events: " + result.getErrorMessage());
}

void MivuAnalytics::restoreUnloggedEvents (std::deque<AnalyticsEvent>& restoredEventQueue)
{
    auto document = readEventsDocument (savedEventsFile);

    if (document == nullptr)
        return;

    for (auto* element : document->getChildIterator())
    {
        AnalyticsEvent event;
        event.name = element->getStringAttribute ("name");
        event.eventType = element->getStringAttribute ("type").getIntValue();
        event.timestamp = (juce::uint32) element->getStringAttribute ("timestamp").getIntValue();
        event.userID = element->getStringAttribute ("user_id");
        event.parameters = readPairs (*element, parametersTag);
        event.userProperties = readPairs (*element, userPropertiesTag);
        restoredEventQueue.push_back (event);
    }

    SafeFileOperations::deleteFile (savedEventsFile);
}
