// Reads arbitrary bytes as the tutorial index a server sends: the body as
// the download collects it, then the index parser.
//
// Properties:
// - a parsed index saved as XML and parsed again is the same tree.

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

    const auto again = TutorialComponent::parseIndex (fuzzsetup::fileTextOf (index));
    FUZZ_CHECK (again.isEquivalentTo (index));
    return 0;
}
