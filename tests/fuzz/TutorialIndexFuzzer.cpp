// Reads arbitrary bytes as the tutorial index a server sends: the body as
// the download collects it, then the index parser.
//
// Properties:
// - a parsed index saved as XML and parsed again saves as the same text
//   (the trees themselves may differ: JUCE keeps a repeated attribute twice
//   in the first).

#include "gui/tutorials/TutorialComponent.h"

#include "tests/fuzz/FuzzSetup.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto index = TutorialComponent::parseIndex (fuzzsetup::bytesOf (data, size).toString());

    if (! index.isValid())
        return 0;

    const auto saved = fuzzsetup::fileTextOf (index);
    FUZZ_CHECK (fuzzsetup::fileTextOf (TutorialComponent::parseIndex (saved)) == saved);
    return 0;
}
