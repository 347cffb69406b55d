#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Text that comes from outside (files on disk, answers of a server, names
// in an archive). JUCE's strings are stepped through as well-formed UTF-8: a
// stray lead byte makes them skip the text's end and go on into whatever
// memory follows (endless growth, a hang, a read past the buffer). Such text
// is refused before it is used; XML of it counts as a document that does not
// parse. So is XML nested deeper than maximumNestingDepth: JUCE's parser,
// its trees and their writers recurse once per level, and a file of tens of
// thousands of levels would overflow the stack of whichever thread reads it.
class OutsideText
{
public:
    // Far more than any of our documents needs (a song is a handful deep).
    static constexpr int maximumNestingDepth = 256;

    // What a library file (a song, a preset) may hold, far above anything
    // the application writes: a song with its cover picture is some 100 kB
    // of some 160 elements, the largest of them with 100 attributes. A file
    // past a limit is not parsed, so reading one costs time and memory in
    // proportion to these at most.
    static constexpr juce::int64 maximumLibraryFileBytes = 4 * 1024 * 1024;
    static constexpr int maximumElements = 16384;
    static constexpr int maximumAttributesPerElement = 1024;

    // The first library limit (those above and maximumNestingDepth) that an
    // XML text passes, in words for a log line ("more than 16384
    // elements"); empty when it passes none. One pass over its tags.
    static juce::String libraryLimitPassed (const char* text);

    // The deepest element nesting of an XML text, counted without recursion;
    // the count stops once it passes `limit`, and returns limit + 1 then.
    static int nestingDepth (const char* text, int limit = maximumNestingDepth);

    // Strict UTF-8 (each lead byte followed by its continuation bytes, no
    // overlong forms or surrogates), up to the end or a zero byte.
    static bool isWellFormedUtf8 (const void* data, size_t size);

    // As isWellFormedUtf8, telling apart bytes that are well-formed but for
    // a last character whose sequence has not ended yet (a text cut short).
    enum class Utf8 { wellFormed, cutShort, malformed };
    static Utf8 utf8ShapeOf (const void* data, size_t size);
    static bool isWellFormedUtf8 (const juce::String& text);

    // False for text that is not well-formed, for XML nested deeper than
    // maximumNestingDepth, and for XML with a processing instruction inside
    // its elements, on which JUCE's parser never returns.
    // For readers that run JUCE's parser with options of their own.
    static bool isSafeToParseAsXml (const juce::String& text);

    // Null for text that is not safe to parse (above), not XML, or not one
    // whole document (XmlDocumentEnd): a root element closed before the end,
    // with only white space after it.
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    // The file's bytes as UTF-8 (or as UTF-16 after its byte-order mark);
    // null when it cannot be read, holds two bytes or fewer, is not
    // well-formed or is not XML.
    static std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

    // As parseXmlFile, for bytes already read. `cutShort`, when given, tells
    // whether the text ends before its document does (a file still being
    // written, or cut off).
    static std::unique_ptr<juce::XmlElement> parseXmlData (const juce::MemoryBlock& bytes, bool* cutShort = nullptr);

    // As parseXmlData, as the tree juce::ValueTree::fromXml makes of the
    // document element (invalid where that gives null); plain documents are
    // read into it without the XmlElement tree (XmlTreeReader). A library
    // file's reader: a text past the library limits is not parsed, and
    // `limitPassed`, when given, names the limit (empty otherwise).
    static juce::ValueTree parseTreeData (const juce::MemoryBlock& bytes, bool* cutShort = nullptr,
                                          juce::String* limitPassed = nullptr);

    // As parseTreeData, for `size` bytes followed by a zero byte, which are
    // read where they are, without a copy.
    static juce::ValueTree parseTreeText (const char* bytes, size_t size, bool* cutShort = nullptr,
                                          juce::String* limitPassed = nullptr);
};
