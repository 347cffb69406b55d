#include "engine/Mivu.h"

void Mivu::initPolling()
{
    highPriorityPolls.clear();
    lowPriorityPolls.clear();

    const auto add = [this] (std::vector<PollEntry>& list, const char* name, juce::uint8 group,
                             juce::uint16 id, std::atomic<bool>* flag)
    {
        list.emplace_back (flag, [this, name, group, id, flag] { queuePollCommand (name, group, id, flag); },
                           group, id);
    };

    add (highPriorityPolls, "queueGetActiveMode", GROUP_SYSTEM, 3, &activeModeInFlight);
    add (highPriorityPolls, "queueRequestTransportState", GROUP_LOOPER, 1, &transportStateInFlight);
    add (highPriorityPolls, "queuePollTempo", GROUP_LOOPER, 7, &tempoInFlight);
    add (highPriorityPolls, "queueRequestLooperCrcs", GROUP_CONFIG, 20, &looperCrcsInFlight);

    add (lowPriorityPolls, "queueRequestBatteryChargePercent", GROUP_CONFIG, 15, &batteryInFlight);
    add (lowPriorityPolls, "queueRequestAnyEventsInLooper", GROUP_LOOPER, 8, &anyEventsInLooperInFlight);
}

void Mivu::queuePollCommand (const char* name, juce::uint8 group, juce::uint16 id, std::atomic<bool>* inFlight)
{
    // A failed poll clears its flag so that a later tick asks again.
    queueCommand (name, TYPE_GET, group, id, {}, [inFlight] { *inFlight = false; }, manuallyQueued);
}

void Mivu::pollPass (std::vector<PollEntry>& polls)
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected || ! pollingEnabled)
        return;

    for (auto& entry : polls)
    {
        if (entry.inFlight->load())
            continue;

        entry.inFlight->store (true);
        entry.poll();
    }
}
