#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Writes a property tree as the text of juce::ValueTree::createXml() then
// juce::XmlElement::toString() with the default format (declaration, lines
// wrapped at 60 characters, "\r\n"), byte for byte, in one pass. The
// XmlElement in between sets each attribute through a search of those
// already set, which for an element of many properties costs their square.
class XmlTreeWriter
{
public:
    // The document's bytes; `leftOut`, when valid, is a property of the root
    // not written (as if removed from the XmlElement). Empty for an invalid
    // tree.
    static juce::MemoryBlock write (const juce::ValueTree& tree, const juce::Identifier& leftOut = {});

private:
    XmlTreeWriter() = delete;
};
