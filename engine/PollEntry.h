#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

// One periodic device poll. The engine's poll lists are built once at init and
// never resized, so entries may be referred to by address while it runs.
struct PollEntry
{
    PollEntry (std::atomic<bool>* flag, std::function<void()> pollFunction,
               juce::uint8 commandGroup, juce::uint16 commandId)
        : inFlight (flag), poll (std::move (pollFunction)), group (commandGroup), id (commandId) {}

    PollEntry (const PollEntry& other)
        : inFlight (other.inFlight), poll (other.poll), group (other.group), id (other.id),
          setPending (other.setPending.load()), lastSetMs (other.lastSetMs.load()), value (other.value) {}

    std::atomic<bool>* inFlight = nullptr;
    std::function<void()> poll;
    juce::uint8 group = 0;
    juce::uint16 id = 0;
    // Pending rule of the active mode. setPending is set and cleared on the
    // message thread and read by the send thread, which stamps lastSetMs when
    // the set command goes out.
    std::atomic<bool> setPending { false };
    std::atomic<juce::uint32> lastSetMs { 0 };
    // The mode the pending set carries: message thread only.
    juce::var value { 0 };
};
