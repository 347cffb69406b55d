// Reads arbitrary bytes as the folder monitor reads a library file, straight
// into a tree, and the way it did before that reader existed (JUCE's string
// of the bytes, checked and parsed, then made a tree).
//
// Properties:
// - both give the same tree, down to the order of the properties and the
//   types of their values, and tell the same bytes cut short (the straight
//   reading within the library limits);
// - the tree written in one pass is the text its XmlElement writes.

#include "foundation/XmlTreeWriter.h"
#include "tests/fuzz/FuzzSetup.h"
#include "tests/support/XmlTheLongWay.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto difference = mivutest::readingDifference (juce::MemoryBlock (data, size));

    if (difference.isNotEmpty())
        std::fprintf (stderr, "%s\n", difference.toRawUTF8());

    FUZZ_CHECK (difference.isEmpty());

    const auto tree = OutsideText::parseTreeData (juce::MemoryBlock (data, size));

    if (tree.isValid())
    {
        const auto written = XmlTreeWriter::write (tree);
        const auto text = tree.createXml()->toString();
        FUZZ_CHECK (written == juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    return 0;
}
