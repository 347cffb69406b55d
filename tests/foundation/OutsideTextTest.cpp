#include "foundation/OutsideText.h"
#include "tests/support/XmlTheLongWay.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <vector>

namespace
{
    juce::String rawText (const char* bytes)
    {
        // Kept byte for byte, as a file's bytes or a server's answer reach
        // the readers.
        return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
    }
}

TEST (OutsideText, XmlThatWouldLeadTheParserAstrayIsRefused)
{
    struct Case { const char* name; const char* text; bool parses; };
    const Case cases[] = {
        { "plain document", "<a b=\"1\"><c/>text</a>", true },
        { "declaration and style sheet before the root", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s\"?><a/>", true },
        // Refused wherever it stands inside the elements, text after it or not.
        { "instruction at the end of an element", "<a><b/><?note?></a>", false },
        { "lead byte without its continuation", "<a b=\"\xbb\xf0x\"/>", false },
        { "lead byte at the very end", "<a/>\xf0", false },
        // The parser rolls back to the instruction for ever.
        { "instruction followed by text", "<a><?x?>t</a>", false },
        { "instruction followed by space and text", "<a><b/><?x?> text</a>", false },
        { "not XML", "plain words", false },
        // The parser would step past the end of the text.
        { "hexadecimal reference cut off by the end", "<a>&#x", false },
        { "hexadecimal reference with digits at the end", "<a b=\"&#X1F", false },
        { "closed hexadecimal reference", "<a>&#x41;</a>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::parseXml (rawText (c.text)) != nullptr, c.parses);
    }
}

TEST (OutsideText, WellFormedUtf8IsJudgedOnTheBytesNotOnTheDecodedText)
{
    // A JUCE string of malformed bytes decodes to nothing at its first bad
    // sequence, so a check on the decoded length would pass it.
    EXPECT_FALSE (OutsideText::isWellFormedUtf8 (rawText ("\xf0irmware.hex")));
    EXPECT_FALSE (OutsideText::isWellFormedUtf8 (rawText ("ok\xc3")));
    // JUCE reads these, but writes back something else (found fuzzing the
    // tutorial index: an overlong tag name lost a letter on the way).
    for (const auto* strictlyWrong : { "<\xc1\x8fm/>", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80" })
        EXPECT_FALSE (OutsideText::isWellFormedUtf8 (strictlyWrong, std::strlen (strictlyWrong))) << strictlyWrong;
    EXPECT_TRUE (OutsideText::isWellFormedUtf8 (rawText ("\xf0\x9f\x8e\xb9 \xe2\x82\xac \xf4\x8f\xbf\xbf")));
    EXPECT_TRUE (OutsideText::isWellFormedUtf8 (rawText ("Gr\xc3\xbc\xc3\x9f" "e")));
    EXPECT_TRUE (OutsideText::isWellFormedUtf8 (juce::String()));
}

TEST (OutsideText, FilesAreReadAsUtf8OrAsMarkedUtf16)
{
    const auto folder = mivutest::makeUniqueTempFolder ("mivu-outside-text");
    const auto file = folder.getChildFile ("doc.xml");

    struct Case { const char* name; std::vector<uint8_t> bytes; bool parses; };
    const auto utf8 = [] (const char* text) { return std::vector<uint8_t> (text, text + std::strlen (text)); };
    const Case cases[] = {
        { "UTF-8", utf8 ("<a b=\"\xc3\xbc\"/>"), true },
        { "UTF-8 with its mark", utf8 ("\xef\xbb\xbf<a/>"), true },
        { "UTF-16 little-endian with its mark", { 0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0 }, true },
        { "two bytes", utf8 ("<a"), false },
        { "stray lead byte", utf8 ("<a b=\"\xde\"/>"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (OutsideText::parseXmlFile (file) != nullptr, c.parses);
    }

    EXPECT_EQ (OutsideText::parseXmlFile (folder.getChildFile ("missing.xml")), nullptr);
    folder.deleteRecursively();
}

TEST (OutsideText, AnAttributeWrittenTwiceKeepsItsFirstValue)
{
    const auto xml = OutsideText::parseXml (rawText ("<a t=\"1\" k=\"C\" t=\"2\"><b x=\"3\" x=\"4\"/></a>"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getStringAttribute ("t"), "1");
    EXPECT_EQ (xml->getAttributeName (1), "k");
    ASSERT_NE (xml->getChildByName ("b"), nullptr);
    EXPECT_EQ (xml->getChildByName ("b")->getNumAttributes(), 1);

    // As a tree it saves and reads back the same.
    const auto tree = juce::ValueTree::fromXml (*xml);
    EXPECT_TRUE (juce::ValueTree::fromXml (*OutsideText::parseXml (tree.toXmlString())).isEquivalentTo (tree));
}

TEST (OutsideText, XmlNestedDeeperThanTheLimitIsRefusedBeforeItIsParsed)
{
    const auto nested = [] (int depth, const juce::String& inner = {})
    {
        return juce::String::repeatedString ("<a>", depth) + inner + juce::String::repeatedString ("</a>", depth);
    };
    const int limit = OutsideText::maximumNestingDepth;

    struct Case { const char* name; juce::String text; bool parses; };
    const Case cases[] = {
        { "at the limit", nested (limit), true },
        { "one past the limit", nested (limit + 1), false },
        // Would overflow the stack of the thread that parses it.
        { "fifty thousand deep", nested (50000), false },
        { "fifty thousand deep and never closed", juce::String::repeatedString ("<a>", 50000), false },
        { "many siblings", "<r>" + juce::String::repeatedString ("<a><b/></a>", 20000) + "</r>", true },
        { "self-closed elements open no level", nested (limit, "<b/><c x=\"1\"/>"), true },
        // Only elements count: none of these opens one.
        { "comments, character data and declarations",
          "<?xml version=\"1.0\"?><!DOCTYPE a>" + nested (limit, "<!-- <a><a> --><![CDATA[<a><a>]]>"), true },
        { "a quoted '>' or \"/>\" inside a tag",
          nested (limit - 1, "<b t=\"x/>\" u='>'><c/></b>"), true },
        { "a quoted \"/>\" does not close an element past the limit",
          nested (limit, "<b t=\"/>\"></b>"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::parseXml (c.text) != nullptr, c.parses);
    }

    // Files go the same way.
    const auto folder = mivutest::makeUniqueTempFolder ("mivu-outside-text");
    const auto file = folder.getChildFile ("deep.xml");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n" + nested (50000)));
    EXPECT_EQ (OutsideText::parseXmlFile (file), nullptr);
    folder.deleteRecursively();
}

TEST (OutsideText, OnlyAWholeDocumentParsesAndACutOneIsToldApart)
{
    struct Case { const char* text; bool parses; bool cutShort; };
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>\r\n<Song name=\"a > b\"><Mode/></Song>\r\n", true, false },
        { "<!-- made by hand --><!DOCTYPE Song><Song/>  \n", true, false },
        { "<Song><![CDATA[ </Song> ]]></Song>", true, false },
        { "<Song><Mode></Mode></Song><!-- after -->", false, false },
        { "<Song/>trailing", false, false },
        { "<Song/><Song/>", false, false },
        { "<Song></Mode></Song>", false, false },
        { "</Song>", false, false },
        { "<Song name=\"Broken\" <<<", false, false },
        { "<Song><PatternList></PatternEntr", false, true },
        { "<Song><PatternList></PatternList>", false, true },
        { "<Song name=\"half", false, true },
        { "<Song><!-- unfinished", false, true },
        { "<?xml version=\"1.0\"?>", false, true },
        { "  ", false, true },
        { "", false, true },
    };

    // Too deep, and cut short too: it will never parse, whatever follows.
    const auto deepAndOpen = juce::String::repeatedString ("<a>", OutsideText::maximumNestingDepth + 1);
    bool deepIsCut = true;
    EXPECT_EQ (OutsideText::parseXmlData (juce::MemoryBlock (deepAndOpen.toRawUTF8(), deepAndOpen.getNumBytesAsUTF8()), &deepIsCut), nullptr);
    EXPECT_FALSE (deepIsCut);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::MemoryBlock bytes (c.text, std::strlen (c.text));
        bool cutShort = ! c.cutShort;
        EXPECT_EQ (OutsideText::parseXmlData (bytes, &cutShort) != nullptr, c.parses);
        EXPECT_EQ (cutShort, c.cutShort);
        EXPECT_EQ (OutsideText::parseXml (c.text) != nullptr, c.parses);
    }
}

TEST (OutsideText, ATextCutInsideACharacterIsCutShortAndAMalformedOneIsNot)
{
    const std::string song = "<?xml version=\"1.0\"?>\n<Song name=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb9\"/>\n";
    const auto at = [&] (const char* piece) { return song.find (piece); };

    struct Case { const char* name; std::string bytes; OutsideText::Utf8 shape; };
    const Case cases[] = {
        { "whole", song, OutsideText::Utf8::wellFormed },
        { "cut after a two-byte lead", song.substr (0, at ("\xbc")), OutsideText::Utf8::cutShort },
        { "cut after a three-byte lead", song.substr (0, at ("\x82\xac")), OutsideText::Utf8::cutShort },
        { "cut inside a three-byte sequence", song.substr (0, at ("\xac")), OutsideText::Utf8::cutShort },
        { "cut after a four-byte lead", song.substr (0, at ("\x9f\x8e")), OutsideText::Utf8::cutShort },
        { "cut inside a four-byte sequence", song.substr (0, at ("\x8e\xb9")), OutsideText::Utf8::cutShort },
        { "cut before its last byte", song.substr (0, at ("\xb9")), OutsideText::Utf8::cutShort },
        { "a lead that can have no rest", song.substr (0, at ("\xbc")) + "\xff", OutsideText::Utf8::malformed },
        { "a cut sequence that is wrong already", song.substr (0, at ("\x9f")) + "\x41", OutsideText::Utf8::malformed },
        { "an overlong start at the end", song.substr (0, at ("\xe2")) + "\xe0\x80", OutsideText::Utf8::malformed },
        { "a bad byte before a cut end", "\xc3\x41" + song.substr (0, at ("\xbc")), OutsideText::Utf8::malformed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::utf8ShapeOf (c.bytes.data(), c.bytes.size()), c.shape);

        // Both readers of bytes: cut short is read again once it settles;
        // a malformed text is no document.
        const juce::MemoryBlock bytes (c.bytes.data(), c.bytes.size());
        bool cutShort = false, cutShortAsXml = false;
        const auto tree = OutsideText::parseTreeData (bytes, &cutShort);
        const auto xml = OutsideText::parseXmlData (bytes, &cutShortAsXml);
        EXPECT_EQ (tree.isValid(), c.shape == OutsideText::Utf8::wellFormed);
        EXPECT_EQ (xml != nullptr, c.shape == OutsideText::Utf8::wellFormed);
        EXPECT_EQ (cutShort, c.shape == OutsideText::Utf8::cutShort);
        EXPECT_EQ (cutShortAsXml, c.shape == OutsideText::Utf8::cutShort);
    }
}

TEST (OutsideText, ALibraryTextPastALimitIsNotParsedAndTheLimitIsNamed)
{
    const auto attributes = [] (int count)
    {
        std::string text ("<SynthPatch");
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        return juce::String (text + "/>");
    };
    const auto elements = [] (int count)
    {
        return "<Song>" + juce::String::repeatedString ("<Mode/>", count - 1) + "</Song>";
    };
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };
    const int attributeLimit = OutsideText::maximumAttributesPerElement, elementLimit = OutsideText::maximumElements;
    const int depthLimit = OutsideText::maximumNestingDepth;

    struct Case { const char* name; juce::String text; juce::String limit; };
    const Case cases[] = {
        { "attributes at the limit", attributes (attributeLimit), {} },
        { "one attribute more", attributes (attributeLimit + 1), "more than 1024 attributes in one element" },
        { "the measured song of 200000", "<SongEntry name=\"Other\"" + attributes (200000).substring (11).dropLastCharacters (2)
                                         + " tempo=\"120.0\"/>", "more than 1024 attributes in one element" },
        { "quoted markup is one value", "<a b=\"" + juce::String::repeatedString ("'x' ", 2000) + "\"/>", {} },
        { "attributes spread over elements", "<Song>" + juce::String::repeatedString (attributes (attributeLimit), 4) + "</Song>", {} },
        { "elements at the limit", elements (elementLimit), {} },
        { "one element more", elements (elementLimit + 1), "more than 16384 elements" },
        { "comments and declarations are no elements",
          "<?xml version=\"1.0\"?><!DOCTYPE Song><Song>" + juce::String::repeatedString ("<!-- <a/> -->", elementLimit) + "</Song>", {} },
        { "depth at the limit", nested (depthLimit), {} },
        { "one level deeper", nested (depthLimit + 1), "elements nested more than 256 deep" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::libraryLimitPassed (c.text.toRawUTF8()), c.limit);

        // The tree's reader refuses it, not cut short; within the limits it
        // reads as the long way does.
        const juce::MemoryBlock bytes (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        bool cutShort = true;
        juce::String limit = "unset";
        const auto tree = OutsideText::parseTreeData (bytes, &cutShort, &limit);
        EXPECT_EQ (limit, c.limit);
        EXPECT_EQ (tree.isValid(), c.limit.isEmpty());
        EXPECT_FALSE (cutShort);

        // (The comparison looks properties up by name: not for the largest.)
        if (c.text.length() < 100000)
        {
            EXPECT_EQ (mivutest::readingDifference (bytes), juce::String());
        }

        // In place, after the bytes of a file.
        const std::string terminated (c.text.toRawUTF8());
        juce::String limitInPlace;
        EXPECT_EQ (OutsideText::parseTreeText (terminated.c_str(), terminated.size(), nullptr, &limitInPlace).isValid(), c.limit.isEmpty());
        EXPECT_EQ (limitInPlace, c.limit);
    }
}
