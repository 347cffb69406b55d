#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>

// What "dfu-util -l" last printed when it listed no device in firmware-update
// mode and nothing went wrong, with what that listing depended on: the tool
// file, the environment it ran in and the USB device nodes. While none of
// them has changed a new listing would say the same, so a check that asks
// every few hundred milliseconds may take this answer instead of starting
// the tool again; an answer older than the maximum age is never taken.
// Listings that found a device, or printed anything about one, are never
// reused.
class DfuListingCache
{
public:
    static constexpr int defaultMaximumAgeMs = 5000;

    explicit DfuListingCache (juce::File usbDeviceRoot = {}, int maximumAgeMs = defaultMaximumAgeMs);

    // What a listing by this tool would depend on, as it stands now.
    std::string inputsFor (const juce::File& tool) const;

    // True when a listing with these inputs found nothing, not longer ago
    // than the maximum age.
    bool foundNothingWith (const std::string& inputs) const;

    // After a listing: a clean one that found nothing is kept, any other
    // outcome drops what was kept.
    void listingEnded (const std::string& inputs, bool cleanAndFoundNothing);

private:
    const juce::File usbDeviceRoot;
    const int maximumAgeMs;

    mutable std::mutex lock;
    std::string keptInputs;
    double keptAtMs = 0;
    bool hasKept = false;

    JUCE_DECLARE_NON_COPYABLE (DfuListingCache)
};
