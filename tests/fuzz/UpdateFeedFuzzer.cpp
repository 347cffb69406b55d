// Reads arbitrary bytes as an update feed, the firmware's or the
// application's (they share one form and one parser): the body text as the
// feed reader takes it from its stream, then the parser and the version
// order of the update check.
//
// Properties:
// - the parser gives the feed's items newest first: no item is newer than
//   one before it;
// - the version order is a strict order on the versions it returns: never
//   newer than itself, never both ways, and transitive.

#include "firmware/FirmwareUpdaterService.h"

#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream body (data, size, false);
    const auto feed = FirmwareUpdaterService::parseFeed (body.readEntireStreamAsString());

    if (feed.status != FirmwareUpdaterService::FeedRead::read)
        return 0;

    // A few pairs and triples are plenty, and keep a long feed fast.
    juce::StringArray versions;
    for (int i = 0; i < juce::jmin (feed.updates.size(), 12); ++i)
        versions.add (feed.updates[i]->version);

    using Service = FirmwareUpdaterService;
    for (int i = 0; i < versions.size(); ++i)
    {
        FUZZ_CHECK (! Service::isNewerVersion (versions[i], versions[i]));

        for (int j = 0; j < versions.size(); ++j)
        {
            const bool newer = Service::isNewerVersion (versions[i], versions[j]);
            FUZZ_CHECK (! (newer && Service::isNewerVersion (versions[j], versions[i])));
            if (i < j)
                FUZZ_CHECK (! newer);

            for (int k = 0; k < versions.size(); ++k)
                if (newer && Service::isNewerVersion (versions[j], versions[k]))
                    FUZZ_CHECK (Service::isNewerVersion (versions[i], versions[k]));
        }
    }
    return 0;
}
