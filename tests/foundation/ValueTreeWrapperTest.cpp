#include "foundation/ValueTreeWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
    const juce::Identifier thingType ("Thing");
    const juce::Identifier nameId ("name");
    const juce::Identifier countId ("count");
    const juce::Identifier triggerId ("trigger");

    // Counts the messages it receives per property id and records the
    // defaults of a child as the parent's listeners first see it.
    class ThingWrapper : public ValueTreeWrapper
    {
    public:
        ThingWrapper() : ValueTreeWrapper (thingType) {}

        int messagesFor (const juce::Identifier& id) const { return messages[id.toString()]; }

        int initCalls = 0;
        int processCalls = 0;
        int redirects = 0;
        std::function<void (juce::String)> onNameChange;

    protected:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
        {
            messages.set (id.toString(), messages[id.toString()] + 1);

            if (id == nameId)
                dispatchValue (onNameChange, valueTree, nameId);
        }

        void valueTreeRedirected (juce::ValueTree&) override { ++redirects; }

        void initValueTree() override
        {
            ++initCalls;
            setValue<juce::String> ("default", nameId, false);
            setValue<int> (7, countId, false);
        }

        void processValueTree() override { ++processCalls; }

    private:
        juce::HashMap<juce::String, int> messages;
    };

    struct CountingListener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == countId)
                ++messages;
        }

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
        {
            childNameSeen = child.getProperty (nameId).toString();
        }

        int messages = 0;
        juce::String childNameSeen;
    };

    struct NotificationRow
    {
        const char* description;
        std::function<void (juce::ValueTree&)> prepare; // state before the write
        bool onlyNotifyOnChange;
        bool notifySelf;
        std::function<void (ThingWrapper&, bool notifySelf)> write;
        int writerMessages;
        int otherMessages;
    };
}

TEST (ValueTreeWrapper, NotificationTableReachesEachListenerTheRightNumberOfTimes)
{
    const auto storeText = [] (const char* text) { return [=] (juce::ValueTree& t) { t.setProperty (countId, text, nullptr); }; };
    const auto storeInt = [] (int v) { return [=] (juce::ValueTree& t) { t.setProperty (countId, v, nullptr); }; };
    const auto leaveMissing = [] (juce::ValueTree& t) { t.removeProperty (countId, nullptr); };
    const auto writeInt = [] (int v) { return [=] (ThingWrapper& w, bool self) { w.setValue<int> (v, countId, self); }; };
    const auto writeText = [] (const char* v) { return [=] (ThingWrapper& w, bool self) { w.setValue<juce::String> (v, countId, self); }; };

    const std::vector<NotificationRow> rows {
        { "flag set, changed, self",               storeInt (1),    true,  true,  writeInt (2),     1, 1 },
        { "flag set, changed, not self",           storeInt (1),    true,  false, writeInt (2),     0, 1 },
        { "flag set, unchanged, self",             storeInt (2),    true,  true,  writeInt (2),     0, 0 },
        { "flag set, unchanged, not self",         storeText ("a"), true,  false, writeText ("a"),  0, 0 },
        { "flag clear, changed, unequal, self",    storeInt (1),    false, true,  writeInt (2),     1, 1 },
        { "flag clear, changed, unequal, not self",storeText ("a"), false, false, writeText ("b"),  0, 1 },
        { "flag clear, unchanged, self",           storeInt (2),    false, true,  writeInt (2),     1, 1 },
        { "flag clear, unchanged, not self",       storeText ("a"), false, false, writeText ("a"),  1, 1 },
        { "flag clear, missing 0, self",           leaveMissing,    false, true,  writeInt (0),     2, 2 },
        { "flag clear, missing empty, not self",   leaveMissing,    false, false, writeText (""),   1, 2 },
        { "flag clear, text 0 then int 0, self",   storeText ("0"), false, true,  writeInt (0),     2, 2 },
        { "flag clear, int 5 then text 5, not self", storeInt (5),  false, false, writeText ("5"),  1, 2 },
        // JUCE compares stored values with their types: int 0 over "0" is a change.
        { "flag set, text 0 then int 0, not self", storeText ("0"), true,  false, writeInt (0),     0, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);

        juce::ValueTree parent ("Parent");
        ThingWrapper writer, other;
        writer.init (parent, true);
        other.wrap (parent);
        ASSERT_EQ (writer.getValueTree(), other.getValueTree());

        auto tree = writer.getValueTree();
        row.prepare (tree);

        writer.startListening();
        other.startListening();
        CountingListener ancestor;
        parent.addListener (&ancestor);

        writer.setOnlyNotifyOnChange (row.onlyNotifyOnChange);
        row.write (writer, row.notifySelf);

        EXPECT_EQ (writer.messagesFor (countId), row.writerMessages);
        EXPECT_EQ (other.messagesFor (countId), row.otherMessages);
        EXPECT_EQ (ancestor.messages, row.otherMessages);
        parent.removeListener (&ancestor);
    }
}

TEST (ValueTreeWrapper, InitFindsTheFirstMatchingChildOrCreatesOneWithDefaults)
{
    // No matching child: a new one is appended, already holding its defaults
    // when the parent's listeners hear of it.
    juce::ValueTree parent ("Parent");
    parent.appendChild (juce::ValueTree ("Other"), nullptr);
    CountingListener parentListener;
    parent.addListener (&parentListener);

    ThingWrapper creator;
    creator.init (parent, true);
    EXPECT_EQ (parentListener.childNameSeen, "default");
    EXPECT_EQ (parent.getNumChildren(), 2);
    EXPECT_EQ (parent.getChild (1), creator.getValueTree());
    EXPECT_EQ (creator.initCalls, 1);
    EXPECT_EQ (creator.processCalls, 0);

    // Again: the child is found, not duplicated, and processed rather than filled.
    ThingWrapper second;
    second.init (parent, true);
    EXPECT_EQ (parent.getNumChildren(), 2);
    EXPECT_EQ (second.getValueTree(), creator.getValueTree());
    EXPECT_EQ (second.initCalls, 0);
    EXPECT_EQ (second.processCalls, 1);

    // Two matching children: the first in child order wins.
    juce::ValueTree twoChildren ("Parent");
    juce::ValueTree first (thingType), later (thingType);
    first.setProperty (nameId, "first", nullptr);
    twoChildren.appendChild (first, nullptr);
    twoChildren.appendChild (later, nullptr);
    ThingWrapper picker;
    picker.wrap (twoChildren);
    EXPECT_EQ (picker.getValueTree(), first);

    // The tree itself when it has the type.
    ThingWrapper direct;
    direct.wrap (later);
    EXPECT_EQ (direct.getValueTree(), later);
    EXPECT_EQ (direct.processCalls, 1);
}

TEST (ValueTreeWrapper, InvalidParentEitherStaysUnwrappedOrGivesADetachedTree)
{
    ThingWrapper unwrapped;
    unwrapped.init ({}, false);
    EXPECT_FALSE (unwrapped.isWrapping());
    unwrapped.setValue<int> (3, countId, true);
    unwrapped.toggleValue (triggerId, true);
    EXPECT_FALSE (unwrapped.getValueTree().isValid());

    // Nothing matching and create false: a wrapped tree stays what it was.
    juce::ValueTree own (thingType);
    unwrapped.wrap (own);
    unwrapped.wrap (juce::ValueTree ("Parent"));
    EXPECT_EQ (unwrapped.getValueTree(), own);

    ThingWrapper detached;
    detached.init ({}, true);
    ASSERT_TRUE (detached.isWrapping());
    EXPECT_FALSE (detached.getValueTree().getParent().isValid());
    EXPECT_TRUE (detached.getValueTree().hasType (thingType));
    EXPECT_EQ (detached.getValueTree()[nameId].toString(), "default");
    EXPECT_EQ ((int) detached.getValueTree()[countId], 7);
}

TEST (ValueTreeWrapper, ToggleFlipsTriggerAndTellsEveryListenerOnce)
{
    ThingWrapper writer, other;
    writer.init ({}, true);
    other.wrap (writer.getValueTree());
    writer.startListening();
    other.startListening();

    writer.toggleValue (triggerId, false);
    EXPECT_TRUE ((bool) writer.getValueTree()[triggerId]);
    EXPECT_EQ (other.messagesFor (triggerId), 1);
    EXPECT_EQ (writer.messagesFor (triggerId), 0);

    writer.toggleValue (triggerId, true);
    EXPECT_FALSE ((bool) writer.getValueTree()[triggerId]);
    EXPECT_EQ (other.messagesFor (triggerId), 2);
    EXPECT_EQ (writer.messagesFor (triggerId), 1);

    // A cleared flag does not turn a flip into two messages.
    writer.setOnlyNotifyOnChange (false);
    writer.toggleValue (triggerId, true);
    EXPECT_EQ (other.messagesFor (triggerId), 3);
}

TEST (ValueTreeWrapper, FloatIsStoredAsItsWidenedDoubleAndRewriteIsUnchanged)
{
    ThingWrapper writer, other;
    writer.init ({}, true);
    other.wrap (writer.getValueTree());
    other.startListening();

    const float tempo = 120.3f;
    writer.setValue<float> (tempo, countId, true);
    const juce::var stored = writer.getValueTree()[countId];
    EXPECT_TRUE (stored.isDouble());
    EXPECT_EQ ((double) stored, (double) tempo);
    EXPECT_EQ (other.messagesFor (countId), 1);

    writer.setValue<float> (tempo, countId, true);
    EXPECT_EQ (other.messagesFor (countId), 1);

    // With the flag cleared an equal float notifies once more; a NaN never
    // equals, so rewriting it is one message, not two.
    writer.setOnlyNotifyOnChange (false);
    writer.setValue<float> (tempo, countId, false);
    EXPECT_EQ (other.messagesFor (countId), 2);

    writer.setValue<float> (std::nanf (""), countId, false);
    writer.setValue<float> (std::nanf (""), countId, false);
    EXPECT_EQ (other.messagesFor (countId), 4);
}

TEST (ValueTreeWrapper, SetOtherValueWritesAnotherTreeUnderThisWrappersRules)
{
    juce::ValueTree parent ("Parent");
    ThingWrapper writer, other;
    writer.init (parent, true);
    other.wrap (parent);
    writer.startListening();
    other.startListening();

    juce::ValueTree perMode ("Mode");
    writer.getValueTree().appendChild (perMode, nullptr);

    writer.setOtherValue<juce::String> ("Bass", perMode, nameId, false);
    EXPECT_EQ (perMode[nameId].toString(), "Bass");
    EXPECT_EQ (writer.messagesFor (nameId), 0);
    EXPECT_EQ (other.messagesFor (nameId), 1);

    writer.setOtherValue<juce::String> ("Bass", perMode, nameId, false);
    EXPECT_EQ (other.messagesFor (nameId), 1);

    {
        ValueTreeWrapper::ScopedOnlyNotifyOnChange forced (writer, false);
        writer.setOtherValue<juce::String> ("Bass", perMode, nameId, false);
    }
    EXPECT_EQ (writer.messagesFor (nameId), 1);
    EXPECT_EQ (other.messagesFor (nameId), 2);
    EXPECT_TRUE (writer.getOnlyNotifyOnChange());
}

TEST (ValueTreeWrapper, ScopedSetterRestoresTheFlagEvenWhenTheWriteThrows)
{
    ThingWrapper writer;
    writer.init ({}, true);
    writer.startListening();
    writer.onNameChange = [] (juce::String) { throw std::runtime_error ("callback failed"); };

    for (bool before : { true, false })
    {
        writer.setOnlyNotifyOnChange (before);
        try
        {
            ValueTreeWrapper::ScopedOnlyNotifyOnChange forced (writer, false);
            writer.setValue<juce::String> ("x", nameId, true);
            ADD_FAILURE() << "the callback should have thrown";
        }
        catch (const std::runtime_error&) {}

        EXPECT_EQ (writer.getOnlyNotifyOnChange(), before);
    }
}

TEST (ValueTreeWrapper, ListeningFollowsTheWrappedTreeAndEndsWithTheWrapper)
{
    juce::ValueTree a (thingType), b (thingType);
    juce::String seen;

    ThingWrapper writer;
    {
        ThingWrapper listener;
        listener.onNameChange = [&] (juce::String name) { seen = name; };
        listener.wrap (a);
        listener.startListening();

        listener.wrap (b);
        EXPECT_EQ (listener.redirects, 1);

        a.setProperty (nameId, "on a", nullptr);
        EXPECT_EQ (seen, "");
        b.setProperty (nameId, "on b", nullptr);
        EXPECT_EQ (seen, "on b");
    }

    // The listener is gone; writing must not reach it.
    writer.wrap (b);
    writer.setValue<juce::String> ("after", nameId, true);
    EXPECT_EQ (seen, "on b");
}
