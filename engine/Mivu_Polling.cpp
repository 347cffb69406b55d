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

namespace
{
    // Owned by a poll's send event: a command that goes away without an
    // answer or a failure (dropped by the MIDI link's time-out, emptied from
    // the queue) still frees its poll, which would otherwise stop for good.
    struct PollFlagRelease
    {
        explicit PollFlagRelease (std::atomic<bool>* f) : flag (f) {}
        ~PollFlagRelease() { if (! ended) flag->store (false); }

        std::atomic<bool>* const flag;
        std::atomic<bool> ended { false };
    };
}

void Mivu::queuePollCommand (const char* name, juce::uint8 group, juce::uint16 id, std::atomic<bool>* inFlight)
{
    // Not connected: the get would be dropped unsent, so the poll is free again.
    if (deviceDetectionState.load() != DeviceDetectionState::connected)
    {
        inFlight->store (false);
        return;
    }

    auto release = std::make_shared<PollFlagRelease> (inFlight);
    auto payload = buildCommandPayload (TYPE_GET, group, id, {});

    // The answer's handler clears the flag itself (the looper checksums only
    // once their values are written), so success leaves it alone here; a
    // failed poll clears it so that a later tick asks again.
    addToSendQueue ([this, payload = std::move (payload), release] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
                break;

            case SendQueueAction::done_error:
                release->ended = true;
                release->flag->store (false);
                break;

            case SendQueueAction::done_success:
                release->ended = true;
                break;
        }
    }, juce::String (name), QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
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
