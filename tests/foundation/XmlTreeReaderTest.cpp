#include "foundation/OutsideText.h"
#include "foundation/XmlTreeReader.h"
#include "tests/support/XmlTheLongWay.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace
{
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    juce::ValueTree theLongWay (const juce::MemoryBlock& bytes)
    {
        return mivutest::treeTheLongWay (bytes);
    }

    ::testing::AssertionResult sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        const auto difference = mivutest::treeDifference (a, b);
        return difference.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << difference;
    }

    ::testing::AssertionResult readsAsTheLongWay (const juce::MemoryBlock& bytes)
    {
        const auto difference = mivutest::readingDifference (bytes);
        return difference.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << difference;
    }

    // A document of every kind of thing the reader takes, for the mutations.
    const char* const plainDocument =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- made by hand -->\r\n"
        "<SongEntry name=\"Rock &amp; Roll\" tempo=\"120.0\" tags='#a, #b' description=\"say &quot;hi&quot; &LT;3 &Apos;\"\r\n"
        "           empty=\"\" readOnly=\"0\" artist=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"\r\n"
        "           multi=\"one\r\n  two\ttab\">\r\n"
        "  <Mode name=\"Drums\" volume=\"200\"><LoopData/>\r\n"
        "    <!-- a note -->\r\n"
        "    <PatternList a.b=\"1\" c-d=\"2\" e:f=\"3\" _g=\"4\"x=\"5\"/>\r\n"
        "  </Mode>\r\n"
        "  <Mode name=\"Bass &#252;&#x20AC;&#127929;&#13;&#10;&#9;\" />\r\n"
        "</SongEntry>\r\n";
}

TEST (XmlTreeReader, ReadsWhatJucesParserAndFromXmlMakeOfADocumentOrLeavesItToThem)
{
    const auto many = [] (const std::string& first, const std::string& last)
    {
        std::string attributes;
        for (int i = 0; i < 200; ++i)
            attributes += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        return "<Song><Mode name=\"x\"/><Patch" + first + attributes + last + "><b c=\"1\"/></Patch><Mode/></Song>";
    };
    const auto manyAttributes = many ("", "");
    const auto manyOfAnyKind = many (" q='it&apos;s \"&#x1F3B9;&lt;&amp;\"' \xc3\xa9t\xc3\xa9=\"\xe2\x82\xac\"", " t = \"x > y\"\r\n");
    const auto manyRepeated = many (" a7=\"first\"", "");
    const auto manyWithBase64 = many ("", " base64:d=\"AAEC\"");

    struct Case { const char* name; const char* text; bool plain; };
    const Case cases[] = {
        { "elements, attributes, white space, comments", plainDocument, true },
        { "a bare root", "<a/>", true },
        { "single quotes holding double ones", "<a b='say \"x\"' c=\"it's\"/>", true },
        { "blanks around the equals sign", "<a b = \"1\"\t\nc\r=\r'2'/>", true },
        { "the named references in any case", "<a b=\"&amp;&AMP;&lt;&Gt;&quot;&apos;\"/>", true },
        { "an end tag with another name closes the element", "<a><b></c><d/></a>", true },
        { "a value with markup characters", "<a b=\"x > y / z < w\"/>", true },
        { "a value that is only blanks", "<a b=\"  \"/>", true },
        { "names of every allowed character", "<A-b.c:d_9 x.y-z:_0=\"1\"/>", true },
        { "comments before the root and inside it", "<!-- x --><a><!--y--><!-- <b/> --></a>", true },
        { "a space before the declaration", " \n<?xml version=\"1.0\"?><a/>", true },
        { "numeric references", "<a b=\"&#65;&#x42;&#X43;&#0000252;&#x1F3B9;&#1;\"/>", true },
        { "a reference to nothing", "<a b=\"&#0;\"/>", false },
        { "a reference to a surrogate", "<a b=\"&#xD800;\"/>", false },
        { "a reference past the last character", "<a b=\"&#x110000;\"/>", false },
        { "a reference of many digits", "<a b=\"&#00000065;\"/>", false },
        { "a reference without digits", "<a b=\"&#x;\"/>", false },
        { "a reference without its semicolon", "<a b=\"&#65 \"/>", false },
        { "a reference with a letter among its digits", "<a b=\"&#6a;\"/>", false },
        { "an unknown reference", "<a b=\"&nbsp;\"/>", false },
        { "an ampersand with no reference", "<a b=\"x & y\"/>", false },
        { "text inside an element", "<a>text</a>", false },
        { "text after a child", "<a><b/>text</a>", false },
        { "character data", "<a><![CDATA[x]]></a>", false },
        { "a document type", "<!DOCTYPE a><a/>", false },
        { "a base64 attribute", "<a base64:b=\"AAEC\"/>", false },
        { "a base64 attribute that is not base64", "<a base64:b=\"!!\"/>", false },
        { "an attribute written twice", "<a b=\"1\" c=\"2\" b=\"3\"/>", false },
        { "an attribute written twice in a child", "<a b=\"1\"><c b=\"1\" b=\"2\"/></a>", false },
        { "a name outside ASCII", "<a \xc3\xa9t\xc3\xa9=\"1\"/>", false },
        { "a tag name going on outside ASCII", "<a\xc3\xa9 b=\"1\"/>", false },
        { "a blank outside ASCII between attributes", "<a b=\"1\"\xe3\x80\x80" "c=\"2\"/>", false },
        { "a blank outside ASCII between elements", "<a>\xe3\x80\x80<b/></a>", false },
        { "a comment inside a tag", "<a <!-- x --> b=\"1\"/>", false },
        { "a gap after the opening bracket", "< a/>", false },
        { "an attribute without a value", "<a b/>", false },
        { "an unquoted value", "<a b=1/>", false },
        { "a control character between attributes", "<a b=\"1\"\x01 c=\"2\"/>", false },
        { "a control character in a value", "<a b=\"1\x01\"/>", true },
        // Past a few dozen attributes an element is read by JUCE's parser,
        // one tag at a time.
        { "many attributes", manyAttributes.c_str(), true },
        { "many attributes, of any kind", manyOfAnyKind.c_str(), true },
        { "many attributes, one written twice", manyRepeated.c_str(), false },
        { "many attributes and a base64 one, decoded as fromXml does", manyWithBase64.c_str(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::MemoryBlock bytes (c.text, std::strlen (c.text));
        EXPECT_TRUE (readsAsTheLongWay (bytes));

        // Straight, on the text JUCE makes of the bytes, for the documents
        // the checks let through.
        const auto text = juce::String::createStringFromData (c.text, (int) std::strlen (c.text));

        if (OutsideText::parseXml (text) == nullptr)
            continue;

        juce::ValueTree read;
        EXPECT_EQ (XmlTreeReader::read (text.toRawUTF8(), read), c.plain);

        if (c.plain)
            EXPECT_TRUE (sameTree (read, theLongWay (bytes)));
        else
            EXPECT_FALSE (read.isValid());
    }

    // What the bytes become before any parser sees them.
    const std::string byteCases[] = {
        "\xef\xbb\xbf<a b=\"1\"/>",
        std::string ("\xff\xfe<\0a\0 \0b\0=\0\"\0\xfc\0\"\0/\0>\0", 20),
        std::string ("<a b=\"1\"/>\0<c/>", 15),
        std::string ("<a b=\"1\0\"/>", 11),
        "<a/",
        "<a b=\"\xc3\"/>",
    };

    for (const auto& bytes : byteCases)
    {
        SCOPED_TRACE (bytes);
        EXPECT_TRUE (readsAsTheLongWay (juce::MemoryBlock (bytes.data(), bytes.size())));
    }
}

TEST (XmlTreeReader, EveryFileTheMonitorWritesIsReadStraight)
{
    // Values a user can type into a name or a description, and what the
    // program itself stores.
    juce::ValueTree song ("SongEntry");
    song.setProperty ("name", "Rock & Roll <live> \"2\" 'x'", nullptr);
    song.setProperty ("description", juce::String::fromUTF8 ("line one\r\nline two\ttabbed  \xc3\xbc\xe2\x82\xac\xf0\x9f\x8e\xb9"), nullptr);
    song.setProperty ("tempo", 112.5, nullptr);
    song.setProperty ("readOnly", false, nullptr);
    song.setProperty ("empty", "", nullptr);
    song.setProperty ("coverImage", juce::String::repeatedString ("iVBORw0KGgo+/=", 500), nullptr);
    for (int i = 0; i < 40; ++i)
    {
        juce::ValueTree mode ("Mode");
        mode.setProperty ("index", i, nullptr);
        mode.setProperty ("name", "Mode " + juce::String (i), nullptr);
        mode.appendChild (juce::ValueTree ("LoopData"), nullptr);
        song.appendChild (mode, nullptr);
    }

    // As the monitor writes it, and on one line.
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto text = song.createXml()->toString (format);
        juce::ValueTree read;
        ASSERT_TRUE (XmlTreeReader::read (text.toRawUTF8(), read));
        EXPECT_TRUE (readsAsTheLongWay (bytesOf (text)));
        EXPECT_TRUE (sameTree (read, theLongWay (bytesOf (text))));
        EXPECT_EQ (read.createXml()->toString (format), text);
    }
}

TEST (XmlTreeReader, MutatedDocumentsReadAsTheLongWayReadsThem)
{
    // Bytes that mean something to a parser, and some that JUCE judges by
    // rules of its own (blanks and letters outside ASCII).
    const char* const pieces[] = { "<", ">", "/", "\"", "'", "=", "&", ";", "!", "-", "?", " ", "\t", "\r\n", "a", "#", "x",
                                   "[", "]", "amp;", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "</a>", "<b/>", "\xc3\xa9",
                                   "\xe3\x80\x80", "\xc2\xa0", "\xf0\x9f\x8e\x80", "base64:", "&#", "&#x", "&#2", "\x01" };
    juce::Random random (52);
    const juce::String original (juce::String::fromUTF8 (plainDocument));
    int plain = 0, other = 0;

    for (int round = 0; round < 3000; ++round)
    {
        std::string text (original.toRawUTF8());

        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) text.size() + 1);

            switch (random.nextInt (3))
            {
                case 0:  text.insert (at, pieces[random.nextInt ((int) std::size (pieces))]); break;
                case 1:  text.erase (at, (size_t) random.nextInt (4)); break;
                default: text.insert (at, text.substr ((size_t) random.nextInt ((int) text.size()), (size_t) random.nextInt (12))); break;
            }
        }

        SCOPED_TRACE (text);
        const juce::MemoryBlock bytes (text.data(), text.size());
        ASSERT_TRUE (readsAsTheLongWay (bytes));

        if (theLongWay (bytes).isValid())
        {
            juce::ValueTree read;
            ++(XmlTreeReader::read (juce::String::createStringFromData (text.data(), (int) text.size()).toRawUTF8(), read) ? plain : other);
        }
    }

    // Both ways were taken, or the comparison showed little.
    EXPECT_GT (plain, 300);
    EXPECT_GT (other, 300);
}
