#include "content/PatternEntry.h"
#include "content/PatternList.h"
#include "content/TuningEntry.h"

#include <gtest/gtest.h>

namespace
{
    void expectEmptySlot (const juce::ValueTree& slot)
    {
        ASSERT_EQ (slot.getType().toString(), "PatternEntry");
        EXPECT_EQ (slot["name"].toString(), "");
        EXPECT_EQ (slot["patternData"].toString(), "");
        EXPECT_EQ ((int) slot["patternDuration"], 0);
        ASSERT_EQ (slot.getNumChildren(), 1);
        EXPECT_EQ (slot.getChild (0).getType().toString(), "TuningEntry");
        EXPECT_EQ (slot.getChild (0)["type"].toString(), "tonal");
    }

    juce::ValueTree storedSlot (int i)
    {
        // As read from a file: text values and no tuning.
        juce::ValueTree slot ("PatternEntry");
        slot.setProperty ("name", "Stored " + juce::String (i), nullptr);
        slot.setProperty ("patternData", "AQID", nullptr);
        slot.setProperty ("patternDuration", "96", nullptr);
        return slot;
    }
}

TEST (PatternList, NewBankHasTwelveEmptySlots)
{
    const auto bank = PatternList::create();
    EXPECT_EQ (bank.getType().toString(), "PatternList");
    EXPECT_FALSE (bank.getParent().isValid());
    EXPECT_EQ (bank.getNumProperties(), 0);
    ASSERT_EQ (bank.getNumChildren(), 12);
    for (const auto& slot : bank)
        expectEmptySlot (slot);
    EXPECT_TRUE (bank.getChild (0).isEquivalentTo (bank.getChild (11)));
    EXPECT_FALSE (bank.getChild (0) == bank.getChild (11));
}

TEST (PatternList, AdoptingTopsUpToTwelveAndNeverTrims)
{
    struct Case
    {
        const char* label;
        int storedSlots;
        int foreignChildren;
        int expected;
    };
    const Case cases[] = {
        { "empty", 0, 0, 12 },
        { "five slots", 5, 0, 12 },
        { "twelve slots", 12, 0, 12 },
        { "fourteen slots", 14, 0, 14 },
        { "three foreign children", 0, 3, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::ValueTree preset ("PresetEntry");
        juce::ValueTree bank ("PatternList");
        preset.appendChild (bank, nullptr);
        for (int i = 0; i < c.storedSlots; ++i)
            bank.appendChild (storedSlot (i), nullptr);
        for (int i = 0; i < c.foreignChildren; ++i)
            bank.appendChild (juce::ValueTree ("Foreign"), nullptr);
        const auto before = bank.createCopy();

        PatternList list;
        list.wrap (preset);

        EXPECT_EQ (list.getValueTree(), bank);
        ASSERT_EQ (bank.getNumChildren(), c.expected);
        const int existing = c.storedSlots + c.foreignChildren;
        for (int i = 0; i < existing; ++i)
            EXPECT_TRUE (bank.getChild (i).isEquivalentTo (before.getChild (i))) << "child " << i;
        for (int i = existing; i < c.expected; ++i)
            expectEmptySlot (bank.getChild (i));

        // Stored slots are not repaired: they stay without a tuning.
        if (c.storedSlots > 0)
            EXPECT_EQ (bank.getChild (0).getNumChildren(), 0);
    }
}

TEST (PatternEntry, NewSlotInXmlHasItsAttributesInOrderAndATonalTuning)
{
    const auto slot = PatternEntry::create ({}, {});
    const auto xml = slot.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PatternEntry");
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeName (1), "patternData");
    EXPECT_EQ (xml->getAttributeName (2), "patternDuration");
    EXPECT_EQ (xml->getAttributeValue (0), "");
    EXPECT_EQ (xml->getAttributeValue (1), "");
    EXPECT_EQ (xml->getAttributeValue (2), "0");
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "TuningEntry");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("type"), "tonal");

    const auto named = PatternEntry::create ("Groove", "AAEC");
    EXPECT_EQ (named["name"].toString(), "Groove");
    EXPECT_EQ (named["patternData"].toString(), "AAEC");
    EXPECT_EQ (named["patternDuration"], juce::var (0));
}

TEST (PatternEntry, CallbacksHearOnlyTheSlotsOwnProperties)
{
    PatternEntry slot;
    slot.wrap (PatternEntry::create ({}, {}));
    slot.startListening();

    std::vector<std::string> heard;
    slot.onNameChange = [&] (juce::String v) { heard.push_back ("name=" + v.toStdString()); };
    slot.onPatternDataChange = [&] (juce::String v) { heard.push_back ("data=" + v.toStdString()); };
    slot.onPatternDurationChange = [&] (int v) { heard.push_back ("duration=" + std::to_string (v)); };

    auto tree = slot.getValueTree();
    tree.setProperty ("name", "A", nullptr);
    tree.setProperty ("patternData", "B", nullptr);
    tree.setProperty ("patternDuration", "48", nullptr);
    tree.setProperty ("other", 1, nullptr);
    tree.getChild (0).setProperty ("name", "Major", nullptr);

    EXPECT_EQ (heard, (std::vector<std::string> { "name=A", "data=B", "duration=48" }));
}

TEST (PatternList, ForwardsOnlyChangesOfItsOwnChildren)
{
    PatternList list;
    list.wrap (PatternList::create());
    list.startListening();

    std::vector<std::string> heard;
    list.onChildAdded = [&] (juce::ValueTree) { heard.push_back ("added"); };
    list.onChildRemoved = [&] (juce::ValueTree) { heard.push_back ("removed"); };
    list.onChildOrderChanged = [&] (int from, int to) { heard.push_back ("moved " + std::to_string (from) + ">" + std::to_string (to)); };

    auto bank = list.getValueTree();
    bank.getChild (0).appendChild (juce::ValueTree ("Deeper"), nullptr);
    bank.appendChild (PatternEntry::create ({}, {}), nullptr);
    bank.moveChild (12, 0, nullptr);
    bank.removeChild (0, nullptr);

    EXPECT_EQ (heard, (std::vector<std::string> { "added", "moved 12>0", "removed" }));
}
