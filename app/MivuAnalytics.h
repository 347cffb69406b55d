#pragma once

#include "app/MivuSessionTimer.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/UiProperties.h"

#include <juce_analytics/juce_analytics.h>

#include <deque>
#include <memory>

// The one analytics destination. Nothing leaves the machine: every batch is
// accepted and dropped. Events still queued at exit are kept in
// "mivuAnalytics.oal" and queued again (and dropped) at the next start.
class MivuAnalytics : public juce::ThreadedAnalyticsDestination,
                      public juce::DeletedAtShutdown
{
public:
    MivuAnalytics();
    ~MivuAnalytics() override;

    JUCE_DECLARE_SINGLETON (MivuAnalytics, false)

    // Event names and the screen-view parameter key, taken by index.
    inline static const juce::StringArray eventTypes { "event", "sessionStart", "sessionEnd",
                                                       "screenView", "exception" };

    inline static const juce::String SavedEventsFileName { "mivuAnalytics.oal" };

    // Wires the screen-view events to the "UI" tree, sets the user from the
    // settings, prepares the file, starts the dispatcher thread and the
    // session timer. On the message thread; a second call only follows the
    // new trees.
    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot);

    // "UserUUID" read as a 128-bit id: hex digit pairs as bytes, other
    // characters skipped, at most 16 bytes, the rest zero; 32 lower-case
    // hex digits out.
    static juce::String userIdFromUuidText (const juce::String& uuidText);

    // Where the unsent events are kept, from the app's constants alone.
    static juce::File savedEventsLocation();

    int getMaximumBatchSize() override;
    bool logBatchedEvents (const juce::Array<AnalyticsEvent>& events) override;
    void stopLoggingEvents() override;

    // Appends the events to the file's "events" document (a foreign or
    // unreadable file is replaced), written atomically.
    void saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave) override;

    // Queues the file's events and deletes it; a foreign file is left alone.
    void restoreUnloggedEvents (std::deque<AnalyticsEvent>& restoredEventQueue) override;

protected:
    // The destructor's steps, run once: ends the session timer, lets the
    // dispatcher take a last batch, stops it and saves what is left. A
    // subclass that overrides the batch step calls it from its own
    // destructor, so the dispatcher never calls into a part already gone.
    void shutDown();

private:
    UiProperties uiProperties;
    MivuAppProperties appProperties;
    const int initialPeriodMs = 1000;

    // Twice the dispatcher's 100 ms look at its period: what the shut-down
    // leaves it to take a last batch.
    static constexpr int lastBatchWaitMs = 200;
    int periodMs = 1000;
    juce::CriticalSection streamLock;
    bool stopRequested = false;
    juce::File savedEventsFile;
    std::unique_ptr<MivuSessionTimer> sessionTimer;

    bool threadStarted = false;
    bool shutDownDone = false;

    void logScreenView (const juce::String& screen);

    JUCE_DECLARE_WEAK_REFERENCEABLE (MivuAnalytics)
    JUCE_DECLARE_NON_COPYABLE (MivuAnalytics)
};
