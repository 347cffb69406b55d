// Reads arbitrary bytes as the settings file: loaded into the persistent root
// by the tree file, then repaired as the application repairs it at start (the
// settings wrapper adds what is missing), and written back by the tree file.
//
// Properties:
// - a file that does not parse is kept, byte for byte, beside the one the
//   next save writes;
// - the settings written after the repair load again to the same tree, and
//   need no further repair.

#include "foundation/MivuAppProperties.h"
#include "foundation/ValueTreeFile.h"
#include "foundation/OutsideText.h"

#include "tests/fuzz/FuzzSetup.h"

namespace
{
    // Loads the file into a fresh root and repairs it; the tree file writes
    // what the repair changed when it goes.
    juce::ValueTree loadAndRepair (const juce::File& file, bool& repaired)
    {
        juce::ValueTree root ("MivuApp");
        ValueTreeFile mirror;
        mirror.init (root, file);

        const auto before = fuzzsetup::fileTextOf (root);
        MivuAppProperties settings;
        settings.init (root, true);
        repaired = fuzzsetup::fileTextOf (root) != before;
        return root;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzzsetup::writeScratchFile ("MivuSettings.xml", data, size);
    const bool parses = OutsideText::parseXmlFile (file) != nullptr;

    bool repaired = false;
    const auto first = loadAndRepair (file, repaired);

    if (! parses)
    {
        juce::MemoryBlock kept;
        FUZZ_CHECK (file.getSiblingFile (file.getFileName() + ValueTreeFile::corruptSuffix()).loadFileAsData (kept));
        FUZZ_CHECK (fuzzsetup::holds (kept, data, size));
    }

    bool repairedAgain = false;
    const auto second = loadAndRepair (file, repairedAgain);
    FUZZ_CHECK (! repairedAgain);
    FUZZ_CHECK (second.isEquivalentTo (first));
    return 0;
}
