#include "foundation/EntryName.h"

#include <gtest/gtest.h>

namespace
{
    juce::String repeated (const char* utf8, int times)
    {
        return juce::String::repeatedString (juce::CharPointer_UTF8 (utf8), times);
    }

    const char* const eAcute = "\xc3\xa9";          // two bytes
    const char* const euro = "\xe2\x82\xac";         // three bytes
    const char* const grin = "\xf0\x9f\x98\x80";     // four bytes
}

TEST (EntryName, CutsOnceAtACharacterWithinSixtyTwoCharactersAndSixtyThreeBytesWithoutBlanksAtTheEnds)
{
    struct Case { const char* what; juce::String name; juce::String cut; };
    const Case cases[] = {
        { "62 ASCII fit", repeated ("a", 62), repeated ("a", 62) },
        { "63 ASCII lose the last", repeated ("a", 63), repeated ("a", 62) },
        { "100 ASCII keep 62", repeated ("a", 100), repeated ("a", 62) },
        { "a blank at the cut goes", repeated ("x", 61) + " y", repeated ("x", 61) },
        { "every blank before the cut goes", repeated ("x", 58) + "    yy", repeated ("x", 58) },
        { "a cut name keeps no leading blank", "  " + repeated ("x", 70), repeated ("x", 60) },
        { "a name that fits keeps its blanks", " fits ", " fits " },
        { "blanks only leave nothing", repeated (" ", 70), "" },
        { "31 two-byte letters are 62 bytes and fit", repeated (eAcute, 31), repeated (eAcute, 31) },
        { "one more byte still fits", "a" + repeated (eAcute, 31), "a" + repeated (eAcute, 31) },
        { "a two-byte letter across byte 63 goes whole", "aa" + repeated (eAcute, 31), "aa" + repeated (eAcute, 30) },
        { "21 three-byte letters are 63 bytes and fit", repeated (euro, 21), repeated (euro, 21) },
        { "a three-byte letter across byte 63 goes whole", "a" + repeated (euro, 21), "a" + repeated (euro, 20) },
        { "a four-byte letter across byte 63 goes whole", "abcd" + repeated (grin, 15), "abcd" + repeated (grin, 14) },
        { "the character limit comes first", repeated ("x", 61) + juce::String (juce::CharPointer_UTF8 (eAcute)) + "z",
          repeated ("x", 61) + juce::String (juce::CharPointer_UTF8 (eAcute)) },
        { "a blank before a letter that does not fit goes", repeated ("x", 60) + " " + juce::String (juce::CharPointer_UTF8 (euro)),
          repeated ("x", 60) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto cut = EntryName::cut (c.name);
        EXPECT_EQ (cut, c.cut);
        EXPECT_TRUE (EntryName::fits (cut));
        EXPECT_EQ (EntryName::fits (c.name), cut == c.name);
        EXPECT_TRUE (c.name.trimStart().startsWith (cut.trimStart()));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (cut.toRawUTF8(), (int) cut.getNumBytesAsUTF8()));
        EXPECT_EQ (EntryName::cut (cut), cut) << "cut once";
    }
}

TEST (EntryName, TakesOtherLimits)
{
    EXPECT_EQ (EntryName::cut ("abc def", 4, 100), "abc");
    EXPECT_EQ (EntryName::cut (repeated (eAcute, 5), 100, 5), repeated (eAcute, 2));
    EXPECT_EQ (EntryName::cut ("abc", 0, 0), "");
    EXPECT_TRUE (EntryName::fits ("", 0, 0));
}
