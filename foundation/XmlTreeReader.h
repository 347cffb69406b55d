#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads an XML document straight into a property tree: the tree that JUCE's
// parser followed by juce::ValueTree::fromXml makes of it (the root's type,
// every attribute a String property in document order, child elements in
// order), without the XmlElement tree in between and without a trip to the
// global string pool for every name. Library files are read by the thousand
// at start-up, and that detour was most of their cost.
//
// It takes only the plain form our own files have: elements and quoted
// attributes, white space and comments between them, the named references
// and plain numeric ones. For anything else (text or CDATA inside elements,
// other references, a document type, "base64:" attributes, a name written
// twice, characters outside ASCII where JUCE's rules for names and blanks
// come in) it gives up, and the caller parses the text the long way, so
// every document reads exactly as it did.
class XmlTreeReader
{
public:
    // `text`: zero-terminated, well-formed UTF-8 that OutsideText found safe
    // to parse and a whole document. Fills `tree` and returns true, or
    // returns false (and leaves `tree` alone) when the text is not plain.
    static bool read (const char* text, juce::ValueTree& tree);

private:
    XmlTreeReader() = delete;
};
