#include "engine/Mivu.h"

void Mivu::initPolling()
{
    highPriorityPolls.clear();
    lowPriorityPolls.clear();

    const auto add = [this] (std::vector<PollEntry>& list, const MivuCommand& command, std::atomic<bool>* flag)
    {
        list.emplace_back (flag, [this, &command, flag] { queuePollCommand (command, flag); },
                           command.group, command.getId());
    };

    add (highPriorityPolls, MivuCommands::getActiveMode, &activeModeInFlight);
    add (highPriorityPolls, MivuCommands::requestTransportState, &transportStateInFlight);
    add (highPriorityPolls, MivuCommands::pollTempo, &tempoInFlight);
    add (highPriorityPolls, MivuCommands::requestLooperCrcs, &looperCrcsInFlight);

    add (lowPriorityPolls, MivuCommands::requestBatteryChargePercent, &batteryInFlight);
    add (lowPriorityPolls, MivuCommands::requestAnyEventsInLooper, &anyEventsInLooperInFlight);
}

void Mivu::queuePollCommand (const char* name, juce::uint8 group, juce::uint16 id, std::atomic<bool>* inFlight)
{
    // A failed poll clears its flag so that a later tick asks again.
    queueCommand (name, TYPE_GET, group, id, {}, [inFlight] { *inFlight = false; }, manuallyQueued);
}

void Mivu::queuePollCommand (const MivuCommand& command, std::atomic<bool>* inFlight)
{
    queuePollCommand (command.name, command.group, command.getId(), inFlight);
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
