#include "content/ContentUuids.h"
#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/SeekerEntry.h"
#include "content/SeekerList.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    juce::ValueTree modifierEntry (std::optional<juce::String> modifierUuid, const juce::String& data)
    {
        auto entry = ModifierEntry::create();
        if (modifierUuid)
            entry.setProperty (ModifierEntry::ModifierUuidPropertyId, *modifierUuid, nullptr);
        else
            entry.removeProperty (ModifierEntry::ModifierUuidPropertyId, nullptr);
        entry.setProperty (ModifierEntry::ModifierDataPropertyId, data, nullptr);
        return entry;
    }
}

TEST (ModifierEntry, DefaultRecordIs176BytesZeroButItsListedBytes)
{
    const auto& text = ModifierEntry::defaultPartModifierString;
    EXPECT_EQ (text.length(), 236);
    EXPECT_TRUE (text.endsWith ("A="));
    EXPECT_FALSE (text.endsWith ("=="));

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
    ASSERT_EQ (decoded.getDataSize(), 176u);

    std::map<int, int> expected { { 0, 0x02 }, { 11, 0x01 }, { 23, 0x01 }, { 24, 0x08 },
                                  { 29, 0x04 }, { 40, 0x01 }, { 44, 0x01 }, { 46, 0x20 } };
    auto* bytes = static_cast<const juce::uint8*> (decoded.getData());
    for (int i = 0; i < 176; ++i)
        EXPECT_EQ ((int) bytes[i], expected.count (i) ? expected[i] : 0) << "byte " << i;

    EXPECT_EQ (SeekerEntry::defaultPartSeekerString, "");
}

TEST (ModifierEntry, NewEntriesHoldTheirDefaultsInOrder)
{
    const auto modifier = ModifierEntry::create();
    const char* modifierOrder[] = { "chainIndex", "prioIndex", "modifierData", "modifierUuid", "gestureUuid" };
    ASSERT_EQ (modifier.getNumProperties(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (modifier.getPropertyName (i).toString(), modifierOrder[i]);
    EXPECT_EQ (modifier["chainIndex"], juce::var (0));
    EXPECT_EQ (modifier["modifierData"].toString(), ModifierEntry::defaultPartModifierString);
    EXPECT_EQ (modifier["modifierUuid"].toString(), "");
    EXPECT_FALSE (modifier.hasProperty ("uuid"));

    const auto seeker = SeekerEntry::create();
    ASSERT_EQ (seeker.getNumProperties(), 2);
    EXPECT_EQ (seeker.getPropertyName (0).toString(), "seekerData");
    EXPECT_EQ (seeker.getPropertyName (1).toString(), "seekerUuid");

    // Adopting a stored entry changes nothing in it.
    auto stored = modifier.createCopy();
    stored.setProperty ("uuid", "0123456789abcdef0123456789abcdef", nullptr);
    const auto before = stored.createCopy();
    ModifierEntry wrapper;
    wrapper.wrap (stored);
    EXPECT_TRUE (stored.isEquivalentTo (before));
}

TEST (ModifierList, OnlyTheExactNoneUuidMakesAnEntryInactive)
{
    struct Case
    {
        const char* label;
        std::optional<juce::String> modifierUuid;
        bool active;
    };
    const Case cases[] = {
        { "None UUID", NoneModifierUuid, false },
        { "None UUID in capitals", NoneModifierUuid.toUpperCase(), true },
        { "None UUID with blanks around it", " " + NoneModifierUuid + " ", true },
        { "empty", juce::String(), true },
        { "missing", std::nullopt, true },
        { "a kind of modifier", ChordModifierUuid, true },
    };

    // One list holding every case, plus a second None entry, in this order.
    juce::ValueTree list = ModifierList::create();
    std::vector<juce::String> expectedRaw;
    int index = 0;
    for (const auto& c : cases)
    {
        const auto data = juce::String ("data-") + juce::String (index++);
        list.appendChild (modifierEntry (c.modifierUuid, data), nullptr);
        if (c.active)
            expectedRaw.push_back (data);

        ModifierList single;
        single.wrap (juce::ValueTree ("Preset").getOrCreateChildWithName ("ModifierList", nullptr));
        single.getValueTree().appendChild (modifierEntry (c.modifierUuid, data), nullptr);
        EXPECT_EQ (single.getNumActiveModifiers(), c.active ? 1 : 0) << c.label;
    }
    list.appendChild (modifierEntry (NoneModifierUuid, "none-again"), nullptr);

    ModifierList modifiers;
    modifiers.wrap (list);
    EXPECT_EQ (modifiers.getRawModifierList(), expectedRaw);
    EXPECT_EQ (modifiers.getNumActiveModifiers(), (int) expectedRaw.size());
    // Inactive entries stay in the list.
    EXPECT_EQ (list.getNumChildren(), (int) std::size (cases) + 1);
}

TEST (ModifierList, AllNoneEntriesGiveNothingToSendButStay)
{
    ModifierList modifiers;
    modifiers.wrap (ModifierList::create());
    for (int i = 0; i < 4; ++i)
    {
        auto entry = modifierEntry (NoneModifierUuid, "x");
        entry.setProperty (ModifierEntry::GestureUuidPropertyId, TapGestureUuid, nullptr);
        modifiers.getValueTree().appendChild (entry, nullptr);
    }
    EXPECT_TRUE (modifiers.getRawModifierList().empty());
    EXPECT_EQ (modifiers.getNumActiveModifiers(), 0);
    EXPECT_EQ (modifiers.getValueTree().getNumChildren(), 4);
}

TEST (ModifierSeekerLists, NewListsAreEmptyAndDetached)
{
    for (const auto& tree : { ModifierList::create(), SeekerList::create() })
    {
        EXPECT_EQ (tree.getNumProperties(), 0);
        EXPECT_EQ (tree.getNumChildren(), 0);
        EXPECT_FALSE (tree.getParent().isValid());
    }
    EXPECT_EQ (ModifierList::create().getType().toString(), "ModifierList");
    EXPECT_EQ (SeekerList::create().getType().toString(), "SeekerList");

    ModifierList modifiers;
    modifiers.wrap (ModifierList::create());
    SeekerList seekers;
    seekers.wrap (SeekerList::create());
    EXPECT_TRUE (modifiers.getRawModifierList().empty());
    EXPECT_EQ (modifiers.getNumActiveModifiers(), 0);
    EXPECT_TRUE (seekers.getRawSeekerList().empty());
}

TEST (SeekerList, RawListKeepsEveryEntryEmptyTextsIncluded)
{
    SeekerList seekers;
    seekers.wrap (SeekerList::create());
    for (int i = 0; i < 3; ++i)
        seekers.getValueTree().appendChild (SeekerEntry::create(), nullptr);
    EXPECT_EQ (seekers.getRawSeekerList(), (std::vector<juce::String> { "", "", "" }));

    seekers.getValueTree().getChild (1).setProperty (SeekerEntry::SeekerDataPropertyId, "AAEC", nullptr);
    EXPECT_EQ (seekers.getRawSeekerList(), (std::vector<juce::String> { "", "AAEC", "" }));
}

TEST (ModifierSeekerLists, ForeignChildStandsForItsOwnFirstEntryOrAnEmptyOne)
{
    ModifierList modifiers;
    modifiers.wrap (ModifierList::create());
    juce::ValueTree holder ("Holder");
    holder.appendChild (modifierEntry (ChordModifierUuid, "inner"), nullptr);
    modifiers.getValueTree().appendChild (holder, nullptr);
    modifiers.getValueTree().appendChild (juce::ValueTree ("Stray"), nullptr);
    EXPECT_EQ (modifiers.getRawModifierList(), (std::vector<juce::String> { "inner", "" }));

    SeekerList seekers;
    seekers.wrap (SeekerList::create());
    seekers.getValueTree().appendChild (juce::ValueTree ("Stray"), nullptr);
    EXPECT_EQ (seekers.getRawSeekerList(), (std::vector<juce::String> { "" }));
}

TEST (ModifierSeekerLists, VisitorsReadTheCountOnceAndStopOnFalse)
{
    ModifierList modifiers;
    modifiers.wrap (ModifierList::create());
    SeekerList seekers;
    seekers.wrap (SeekerList::create());
    for (int i = 0; i < 3; ++i)
    {
        modifiers.getValueTree().appendChild (ModifierEntry::create(), nullptr);
        seekers.getValueTree().appendChild (SeekerEntry::create(), nullptr);
    }

    int seen = 0;
    modifiers.forEachModifier ([&seen] (juce::ValueTree) { ++seen; return false; });
    EXPECT_EQ (seen, 1);
    seen = 0;
    seekers.forEachSeeker ([&seen] (juce::ValueTree) { ++seen; return false; });
    EXPECT_EQ (seen, 1);

    // Children added or lost during the walk do not change its length.
    std::vector<bool> valid;
    modifiers.forEachModifier ([&] (juce::ValueTree child)
    {
        valid.push_back (child.isValid());
        if (valid.size() == 1)
        {
            modifiers.getValueTree().appendChild (ModifierEntry::create(), nullptr);
            modifiers.getValueTree().removeChild (0, nullptr);
            modifiers.getValueTree().removeChild (0, nullptr);
        }
        return true;
    });
    EXPECT_EQ (valid, (std::vector<bool> { true, true, false }));
}

TEST (ModifierSeekerLists, ListsForwardOnlyTheirOwnChildChanges)
{
    ModifierList modifiers;
    modifiers.wrap (ModifierList::create());
    modifiers.startListening();

    std::vector<std::string> heard;
    modifiers.onChildAdded = [&] (juce::ValueTree c) { heard.push_back ("added " + c.getType().toString().toStdString()); };
    modifiers.onChildRemoved = [&] (juce::ValueTree c) { heard.push_back ("removed " + c.getType().toString().toStdString()); };
    modifiers.onChildOrderChanged = [&] (int from, int to) { heard.push_back ("moved " + std::to_string (from) + ">" + std::to_string (to)); };

    auto list = modifiers.getValueTree();
    list.appendChild (ModifierEntry::create(), nullptr);
    list.appendChild (juce::ValueTree ("Other"), nullptr);
    list.getChild (0).appendChild (juce::ValueTree ("Deeper"), nullptr);   // not forwarded
    list.getChild (0).removeChild (0, nullptr);                             // not forwarded
    list.moveChild (0, 1, nullptr);
    list.removeChild (0, nullptr);
    list.getChild (0).setProperty ("modifierData", "x", nullptr);           // not a list change

    EXPECT_EQ (heard, (std::vector<std::string> { "added ModifierEntry", "added Other", "moved 0>1", "removed Other" }));
}

TEST (ModifierSeekerLists, EntryCallbacksCarryTheNewValues)
{
    ModifierEntry modifier;
    modifier.wrap (ModifierEntry::create());
    modifier.startListening();
    std::vector<std::string> heard;
    auto text = [&heard] (const char* name) { return [&heard, name] (juce::String v) { heard.push_back (std::string (name) + "=" + v.toStdString()); }; };
    auto number = [&heard] (const char* name) { return [&heard, name] (int v) { heard.push_back (std::string (name) + "=" + std::to_string (v)); }; };
    modifier.onUuidChange = text ("uuid");
    modifier.onChainIndexChange = number ("chainIndex");
    modifier.onPrioIndexChange = number ("prioIndex");
    modifier.onModifierDataChange = text ("modifierData");
    modifier.onGestureUuidChange = text ("gestureUuid");
    modifier.onModifierUuidChange = text ("modifierUuid");

    auto tree = modifier.getValueTree();
    for (auto [id, value] : { std::pair<const char*, juce::var> { "uuid", "u" }, { "chainIndex", 3 }, { "prioIndex", "4" },
                              { "modifierData", "d" }, { "gestureUuid", "g" }, { "modifierUuid", "m" }, { "other", 1 } })
        tree.setProperty (id, value, nullptr);

    EXPECT_EQ (heard, (std::vector<std::string> { "uuid=u", "chainIndex=3", "prioIndex=4", "modifierData=d",
                                                  "gestureUuid=g", "modifierUuid=m" }));

    SeekerEntry seeker;
    seeker.wrap (SeekerEntry::create());
    seeker.startListening();
    heard.clear();
    seeker.onUuidChange = text ("uuid");
    seeker.onSeekerDataChange = text ("seekerData");
    seeker.onSeekerUuidChange = text ("seekerUuid");
    for (auto id : { "uuid", "seekerData", "seekerUuid", "other" })
        seeker.getValueTree().setProperty (id, "v", nullptr);
    EXPECT_EQ (heard, (std::vector<std::string> { "uuid=v", "seekerData=v", "seekerUuid=v" }));
}

TEST (ContentUuids, NamesKeepTheSpellingOfStoredContent)
{
    EXPECT_EQ (PalmGestureName, "Palm  - Event");
    EXPECT_EQ (NoneModifierName, "<None>");
    EXPECT_EQ (NoneModifierUuid, "1ec43ffb-15db-4708-b21b-cf2ce372e3fc");

    // Every UUID is distinct and in the 8-4-4-4-12 form.
    const juce::String uuids[] = {
        BumpGestureUuid, LiftGestureUuid, MoveGestureUuid, MoveXGestureUuid, MoveYGestureUuid, MoveZGestureUuid,
        PalmGestureUuid, PressGestureUuid, RadiateAbsoluteGestureUuid, RadiateDeltaGestureUuid, ShakeEventGestureUuid,
        ShakeMetricGestureUuid, SlideGestureUuid, SpinGestureUuid, TapGestureUuid, TiltGestureUuid,
        VibratoAbsoluteGestureUuid, VibratoDeltaGestureUuid, ChordModifierUuid, MidiFileProcessorModifierUuid,
        NoneModifierUuid, CcTargetUuid, NoteTargetUuid, PitchBendTargetUuid, PressureTargetUuid
    };
    std::set<juce::String> distinct (std::begin (uuids), std::end (uuids));
    EXPECT_EQ (distinct.size(), std::size (uuids));
    for (const auto& uuid : uuids)
    {
        const auto parts = juce::StringArray::fromTokens (uuid, "-", "");
        ASSERT_EQ (parts.size(), 5) << uuid;
        const int lengths[] = { 8, 4, 4, 4, 12 };
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (parts[i].length(), lengths[i]) << uuid;
            EXPECT_TRUE (parts[i].containsOnly ("0123456789abcdef")) << uuid;
        }
    }
}
