#include "foundation/XmlTreeWriter.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
    // What the monitor wrote before: the tree's XmlElement, without the
    // left-out property, as text.
    juce::String throughXmlElement (const juce::ValueTree& tree, const juce::Identifier& leftOut = {})
    {
        auto xml = tree.createXml();
        if (leftOut.isValid())
            xml->removeAttribute (leftOut);
        return xml->toString();
    }

    juce::String written (const juce::ValueTree& tree, const juce::Identifier& leftOut = {})
    {
        const auto bytes = XmlTreeWriter::write (tree, leftOut);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }
}

TEST (XmlTreeWriter, WritesWhatTheTreesXmlElementWritesByteForByte)
{
    juce::MemoryBlock cover;
    for (int i = 0; i < 3000; ++i)
        cover.append (&i, 1);

    juce::ValueTree song ("SongEntry");
    song.setProperty ("name", "Rock & Roll <live> \"2\" 'x' \\ %~{}", nullptr);
    song.setProperty ("description", juce::String::fromUTF8 ("line one\r\nline two\ttabbed ^` \xc3\xbc\xe2\x82\xac\xf0\x9f\x8e\xb9"), nullptr);
    song.setProperty ("tempo", 112.5, nullptr);
    song.setProperty ("count", 7, nullptr);
    song.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    song.setProperty ("readOnly", false, nullptr);
    song.setProperty ("empty", "", nullptr);
    song.setProperty ("nothing", juce::var(), nullptr);
    song.setProperty ("cacheUuid", "0123456789abcdef0123456789abcdef", nullptr);
    song.setProperty ("coverImage", juce::String::repeatedString ("iVBORw0KGgo+/=", 500), nullptr);
    song.setProperty ("picture", cover, nullptr);
    // A binary "x" becomes "base64:x": a text of that name gives its value
    // to the first of the two, before or after it.
    song.setProperty ("base64:picture", "text after", nullptr);
    song.setProperty ("base64:sound", "text before", nullptr);
    song.setProperty ("sound", juce::MemoryBlock ("ab", 2), nullptr);

    for (int i = 0; i < 6; ++i)
    {
        juce::ValueTree mode (i % 2 == 0 ? "Mode" : "LongerModeName");
        for (int k = 0; k < 3 + i * 7; ++k)
            mode.setProperty ("p" + juce::String (k), "value " + juce::String (k * i), nullptr);
        if (i % 3 != 2)
            mode.appendChild (juce::ValueTree ("LoopData"), nullptr);
        if (i == 4)
            mode.getChild (0).appendChild (juce::ValueTree ("Deeper", { { "n", 1 } }), nullptr);
        song.appendChild (mode, nullptr);
    }

    const auto holding = [] (const juce::Identifier& type, const juce::ValueTree& child)
    {
        juce::ValueTree parent (type);
        parent.appendChild (child, nullptr);
        return parent;
    };

    juce::ValueTree many ("SynthPatch");
    for (int i = 0; i < 3000; ++i)
        many.setProperty ("a" + juce::String (i), i, nullptr);

    struct Case { const char* name; juce::ValueTree tree; juce::Identifier leftOut; };
    const Case cases[] = {
        { "a bare element", juce::ValueTree ("Entry"), {} },
        { "an element with children only", holding ("Entry", juce::ValueTree ("Child")), {} },
        { "a song of every kind of value", song, {} },
        { "the same without its uuid", song, "cacheUuid" },
        { "a left-out name it does not have", song, "absent" },
        { "thousands of attributes, wrapped", many, {} },
        { "them inside another element", holding ("Preset", many.createCopy()), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (written (c.tree, c.leftOut), throughXmlElement (c.tree, c.leftOut));
    }

    EXPECT_EQ (XmlTreeWriter::write ({}).getSize(), 0u);
}
