#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Text that comes from outside (files on disk, answers of a server, names
// in an archive). JUCE's strings are stepped through as well-formed UTF-8: a
// stray lead byte makes them skip the text's end and go on into whatever
// memory follows (endless growth, a hang, a read past the buffer). Such text
// is refused before it is used; XML of it counts as a document that does not
// parse.
class OutsideText
{
public:
    // Strict UTF-8 (each lead byte followed by its continuation bytes, no
    // overlong forms or surrogates), up to the end or a zero byte.
    static bool isWellFormedUtf8 (const void* data, size_t size);
    static bool isWellFormedUtf8 (const juce::String& text);

    // False for text that is not well-formed, and for XML with a processing
    // instruction inside its elements, on which JUCE's parser never returns.
    // For readers that run JUCE's parser with options of their own.
    static bool isSafeToParseAsXml (const juce::String& text);

    // Null for text that is not safe to parse (above) or not XML.
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    // The file's bytes as UTF-8 (or as UTF-16 after its byte-order mark);
    // null when it cannot be read, holds two bytes or fewer, is not
    // well-formed or is not XML.
    static std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);
};
