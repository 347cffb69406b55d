#include "content/BezierCurvesEntry.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "device/MivuProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    juce::MemoryBlock decode (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getMemoryBlock();
    }

    juce::String encode (const juce::MemoryBlock& bytes)
    {
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    juce::MemoryBlock bytesOf (size_t size, juce::uint8 seed)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) (seed + i * 7);
        return block;
    }

    // Counts the changes of one property as every listener of the tree hears them.
    struct PropertyCounter : juce::ValueTree::Listener
    {
        explicit PropertyCounter (juce::Identifier p) : property (p) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == property)
                ++count;
        }
        juce::Identifier property;
        int count = 0;
    };
}

TEST (BezierCurvesEntry, DefaultSetIsEightStraightCurvesOfLittleEndianFloats)
{
    const auto text = BezierCurvesEntry::getDefaultBeziderCurvesString();
    EXPECT_EQ (text.length(), 344);
    EXPECT_EQ (text, BezierCurvesEntry::getDefaultBeziderCurvesString());
    EXPECT_TRUE (text.startsWith ("AAAAAAAAAABx9ChGcfQoRnH0qEZx9KhGAP7/RgD+/0YAAAAA"));

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
    ASSERT_EQ (decoded.getDataSize(), 256u);

    // One curve as the device stores it: start, two control points, end,
    // each point x then y.
    const juce::uint8 point0[] = { 0x00, 0x00, 0x00, 0x00 };
    const juce::uint8 point1[] = { 0x71, 0xF4, 0x28, 0x46 };
    const juce::uint8 point2[] = { 0x71, 0xF4, 0xA8, 0x46 };
    const juce::uint8 point3[] = { 0x00, 0xFE, 0xFF, 0x46 };
    const juce::uint8* curve[] = { point0, point0, point1, point1, point2, point2, point3, point3 };

    auto* bytes = static_cast<const juce::uint8*> (decoded.getData());
    for (int c = 0; c < 8; ++c)
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (std::memcmp (bytes + c * 32 + v * 4, curve[v], 4), 0) << "curve " << c << " value " << v;

    const float expected[] = { 0.0f, 0.0f, 10813.11f, 10813.11f, 21626.22f, 21626.22f, 32767.0f, 32767.0f };
    for (int v = 0; v < 8; ++v)
    {
        float value;
        std::memcpy (&value, bytes + 7 * 32 + v * 4, 4);
        EXPECT_FLOAT_EQ (value, expected[v]);
    }
}

TEST (BezierCurvesEntry, DeviceTreeStartsWithTheDefaultSet)
{
    juce::ValueTree runtimeRoot ("Runtime");
    MivuProperties device;
    device.init (runtimeRoot, true);

    int curveChildren = 0;
    for (const auto& child : device.getValueTree())
    {
        if (child.hasType (MivuProperties::BezierCurvesId))
        {
            ++curveChildren;
            EXPECT_EQ (child[MivuProperties::BezierCurvesDataPropertyId].toString(),
                       BezierCurvesEntry::getDefaultBeziderCurvesString());
        }
    }
    EXPECT_EQ (curveChildren, 4);
}

TEST (CurveRecords, CreateLetsTheDataDecide)
{
    struct Kind
    {
        const char* type;
        const char* dataProperty;
        std::function<juce::ValueTree (const juce::String&, const juce::String&)> create;
        const char* defaultName;
        juce::String defaultData;
    };
    const Kind kinds[] = {
        { "BezierCurvesEntry", "bezierCurvesData", BezierCurvesEntry::create, "Default BezierCurves",
          BezierCurvesEntry::getDefaultBeziderCurvesString() },
        { "GestureCurveAssignmentsEntry", "curveAssignmentsData", GestureCurveAssignmentsEntry::create,
          "Default GestureCurveAssignments", "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=" },
        { "EventCurveAssignmentsEntry", "curveAssignmentsData", EventCurveAssignmentsEntry::create,
          "Default EventCurveAssignments", "AQEBAQEBAQEBAQEBAQE=" },
    };

    struct Case
    {
        const char* name;
        const char* data;
        bool isDefault;
    };
    const Case cases[] = {
        { "", "", true },
        { "x", "", true },   // the name alone does not make a record its own
        { "", "d", false },
        { "Mine", "AAEC", false },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& c : cases)
        {
            const auto tree = kind.create (c.name, c.data);
            SCOPED_TRACE (std::string (kind.type) + " (\"" + c.name + "\", \"" + c.data + "\")");
            EXPECT_EQ (tree.getType().toString(), kind.type);
            EXPECT_FALSE (tree.getParent().isValid());
            EXPECT_EQ (tree.getNumProperties(), 2);
            EXPECT_EQ (tree["name"].toString(), c.isDefault ? juce::String (kind.defaultName) : juce::String (c.name));
            EXPECT_EQ (tree[kind.dataProperty].toString(), c.isDefault ? kind.defaultData : juce::String (c.data));
        }
    }

    // The default tables are runs of 0x01.
    for (auto [text, size] : { std::pair { kinds[1].defaultData, 47 }, std::pair { kinds[2].defaultData, 14 } })
    {
        const auto bytes = decode (text);
        ASSERT_EQ ((int) bytes.getSize(), size);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            EXPECT_EQ ((juce::uint8) bytes[i], 0x01);
    }
}

TEST (CurveRecords, NewRecordMadeByInitAloneHasAnEmptyName)
{
    BezierCurvesEntry curves;
    juce::ValueTree preset ("PresetEntry");
    curves.init (preset, true);

    ASSERT_EQ (preset.getNumChildren(), 1);
    EXPECT_EQ (preset.getChild (0), curves.getValueTree());
    EXPECT_TRUE (curves.getValueTree().hasProperty ("name"));
    EXPECT_EQ (curves.getName(), "");
    EXPECT_EQ (curves.getData(), BezierCurvesEntry::getDefaultBeziderCurvesString());
}

TEST (CurveRecords, AdoptingAStoredCurveSetKeepsOnlyExactly256Bytes)
{
    const auto kept = encode (bytesOf (256, 3));

    struct Case
    {
        const char* label;
        std::function<void (juce::ValueTree&)> store;
        bool keeps;
    };
    const Case cases[] = {
        { "255 bytes", [] (auto& t) { t.setProperty ("bezierCurvesData", encode (bytesOf (255, 1)), nullptr); }, false },
        { "257 bytes", [] (auto& t) { t.setProperty ("bezierCurvesData", encode (bytesOf (257, 1)), nullptr); }, false },
        { "empty", [] (auto& t) { t.setProperty ("bezierCurvesData", "", nullptr); }, false },
        { "missing", [] (auto&) {}, false },
        { "not Base64", [] (auto& t) { t.setProperty ("bezierCurvesData", "@@not*base64!!", nullptr); }, false },
        { "256 bytes of any content", [kept] (auto& t) { t.setProperty ("bezierCurvesData", kept, nullptr); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::ValueTree part ("Mode");
        juce::ValueTree stored ("BezierCurvesEntry");
        stored.setProperty ("name", "Stored", nullptr);
        c.store (stored);
        part.appendChild (stored, nullptr);
        const auto before = stored["bezierCurvesData"].toString();

        // A listener of the song tree hears the repair as an ordinary change.
        PropertyCounter counter ("bezierCurvesData");
        part.addListener (&counter);

        BezierCurvesEntry curves;
        curves.wrap (part);

        EXPECT_EQ (curves.getValueTree(), stored);
        EXPECT_EQ (stored["name"].toString(), "Stored");
        EXPECT_EQ (stored["bezierCurvesData"].toString(),
                   c.keeps ? before : BezierCurvesEntry::getDefaultBeziderCurvesString());
        EXPECT_EQ (counter.count, c.keeps ? 0 : 1);
        part.removeListener (&counter);
    }
}

TEST (CurveRecords, AdoptingAssignmentTablesKeepsAnyLength)
{
    for (const auto& text : { juce::String(), encode (bytesOf (3, 0)), encode (bytesOf (100, 9)), juce::String ("??") })
    {
        juce::ValueTree gesture ("GestureCurveAssignmentsEntry");
        gesture.setProperty ("curveAssignmentsData", text, nullptr);
        juce::ValueTree event ("EventCurveAssignmentsEntry");
        event.setProperty ("curveAssignmentsData", text, nullptr);

        GestureCurveAssignmentsEntry gestureRecord;
        gestureRecord.wrap (gesture);
        EventCurveAssignmentsEntry eventRecord;
        eventRecord.wrap (event);

        EXPECT_EQ (gesture["curveAssignmentsData"].toString(), text);
        EXPECT_EQ (event["curveAssignmentsData"].toString(), text);
        EXPECT_EQ (gesture.getNumProperties(), 1);
        EXPECT_EQ (event.getNumProperties(), 1);
    }
}

TEST (CurveRecords, SettersReachEveryListenerTheRecordIncluded)
{
    struct Kind
    {
        const char* label;
        std::function<std::unique_ptr<CurveRecordEntry> (juce::ValueTree)> wrapNew;
        std::function<void (CurveRecordEntry&, const juce::String&)> set;
    };
    const Kind kinds[] = {
        { "curves",
          [] (juce::ValueTree t) { auto r = std::make_unique<BezierCurvesEntry>(); r->wrap (t); return std::unique_ptr<CurveRecordEntry> (std::move (r)); },
          [] (CurveRecordEntry& r, const juce::String& d) { static_cast<BezierCurvesEntry&> (r).setBezierCurvesData (d, false); } },
        { "gestures",
          [] (juce::ValueTree t) { auto r = std::make_unique<GestureCurveAssignmentsEntry>(); r->wrap (t); return std::unique_ptr<CurveRecordEntry> (std::move (r)); },
          [] (CurveRecordEntry& r, const juce::String& d) { static_cast<GestureCurveAssignmentsEntry&> (r).setGestureCurveAssignmentsData (d, false); } },
        { "events",
          [] (juce::ValueTree t) { auto r = std::make_unique<EventCurveAssignmentsEntry>(); r->wrap (t); return std::unique_ptr<CurveRecordEntry> (std::move (r)); },
          [] (CurveRecordEntry& r, const juce::String& d) { static_cast<EventCurveAssignmentsEntry&> (r).setEventCurveAssignmentsData (d, false); } },
    };
    const juce::ValueTree trees[] = { BezierCurvesEntry::create ({}, {}),
                                      GestureCurveAssignmentsEntry::create ({}, {}),
                                      EventCurveAssignmentsEntry::create ({}, {}) };

    for (size_t k = 0; k < std::size (kinds); ++k)
    {
        SCOPED_TRACE (kinds[k].label);
        auto tree = trees[k];
        auto writer = kinds[k].wrapNew (tree);
        auto other = kinds[k].wrapNew (tree);
        writer->startListening();
        other->startListening();

        std::vector<juce::String> heardByWriter, heardByOther;
        juce::String nameHeard;
        writer->onDataChange = [&] (juce::String d) { heardByWriter.push_back (d); };
        other->onDataChange = [&] (juce::String d) { heardByOther.push_back (d); };
        other->onNameChange = [&] (juce::String n) { nameHeard = n; };

        // A 256-byte set, so a later adoption would keep it too; no length
        // check is made by the setters anyway.
        const auto data = encode (bytesOf (256, 42));
        kinds[k].set (*writer, data);
        kinds[k].set (*writer, "short");
        writer->setValue<juce::String> ("Renamed", CurveRecordEntry::NamePropertyId, true);

        EXPECT_EQ (heardByWriter, (std::vector<juce::String> { data, "short" }));
        EXPECT_EQ (heardByOther, heardByWriter);
        EXPECT_EQ (nameHeard, "Renamed");
        EXPECT_EQ (other->getData(), "short");
    }
}
