#include "device/MivuLoopData.h"

#include <gtest/gtest.h>

TEST (MivuLoopData, CreateGivesIndependentTreesWithDefaults)
{
    auto a = MivuLoopData::create();
    auto b = MivuLoopData::create();

    ASSERT_TRUE (a.hasType ("LoopData"));
    EXPECT_FALSE (a.getParent().isValid());
    EXPECT_TRUE (a.isEquivalentTo (b));
    EXPECT_NE (a, b);

    const std::pair<const char*, juce::var> defaults[] = {
        { "writeIndex", 0 }, { "recordStartTime", 0 }, { "recordStopTime", 0 }, { "lastEventTime", 0 },
        { "nBars", 0 }, { "eventData", "" }, { "eventDataCrc", "ffffffff" },
    };
    ASSERT_EQ (a.getNumProperties(), (int) std::size (defaults));
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        EXPECT_EQ (a.getPropertyName (i).toString(), defaults[i].first);
        EXPECT_EQ (a.getProperty (defaults[i].first), defaults[i].second) << defaults[i].first;
        EXPECT_EQ (a.getProperty (defaults[i].first).isString(), defaults[i].second.isString());
    }

    a.setProperty ("nBars", 4, nullptr);
    EXPECT_EQ ((int) b.getProperty ("nBars"), 0);
}

TEST (MivuLoopData, ChecksumTextWriteAndRead)
{
    MivuLoopData loop;
    loop.wrap (MivuLoopData::create());

    const std::pair<juce::uint32, const char*> written[] = {
        { 0u, "0" }, { 0xABu, "ab" }, { 0x00AB12u, "ab12" }, { 0x0F00000Fu, "f00000f" },
        { 0x80000000u, "80000000" }, { 0xFFFFFFFFu, "ffffffff" },
    };
    for (const auto& [value, text] : written)
    {
        loop.setEventDataCrc (value);
        EXPECT_EQ (loop.getValueTree().getProperty ("eventDataCrc").toString(), text);
        EXPECT_EQ (loop.getEventDataCrc(), value) << text;
    }

    const std::pair<const char*, juce::uint32> read[] = {
        { "FFFFFFFF", 0xFFFFFFFFu }, { "0x1F", 0x1Fu }, { "123456789", 0x23456789u },
        { "", 0u }, { "zz", 0u }, { "a-b", 0xABu },
    };
    for (const auto& [text, value] : read)
    {
        loop.getValueTree().setProperty ("eventDataCrc", text, nullptr);
        EXPECT_EQ (loop.getEventDataCrc(), value) << text;
    }

    loop.getValueTree().removeProperty ("eventDataCrc", nullptr);
    EXPECT_EQ (loop.getEventDataCrc(), 0u);
}

TEST (MivuLoopData, DispatchHandsBackUnsignedValues)
{
    auto tree = MivuLoopData::create();
    tree.setProperty ("mode", "Bass", nullptr);

    MivuLoopData listener;
    listener.wrap (tree);
    std::vector<std::string> log;
    auto record = [&log] (const char* name) { return [&log, name] (auto v) { log.push_back (std::string (name) + "=" + juce::String (v).toStdString()); }; };
    listener.onWriteIndexChange = record ("writeIndex");
    listener.onRecordStartTimeChange = record ("recordStartTime");
    listener.onRecordStopTimeChange = record ("recordStopTime");
    listener.onLastEventTimeChange = record ("lastEventTime");
    listener.onNBarsChange = [&log] (juce::uint16 v) { log.push_back ("nBars=" + std::to_string (v)); };
    listener.onEventDataChange = [&log] (juce::String v) { log.push_back ("eventData=" + v.toStdString()); };
    listener.onEventDataCrcChange = [&log] (juce::uint32 v) { log.push_back ("eventDataCrc=" + std::to_string (v)); };
    listener.startListening();

    MivuLoopData writer;
    writer.wrap (tree);

    const std::tuple<const char*, juce::var, std::string> rows[] = {
        { "writeIndex", -1, "writeIndex=4294967295" },
        { "recordStartTime", 1000, "recordStartTime=1000" },
        { "recordStopTime", (int) 0x80000000u, "recordStopTime=2147483648" },
        { "lastEventTime", 7, "lastEventTime=7" },
        { "nBars", 65537, "nBars=1" },
        { "eventData", "AAEC", "eventData=AAEC" },
        { "eventDataCrc", "0000ffff", "eventDataCrc=65535" },
    };
    for (const auto& [id, value, expected] : rows)
    {
        log.clear();
        tree.setProperty (id, value, nullptr);
        EXPECT_EQ (log, std::vector<std::string> { expected }) << id;
    }

    log.clear();
    writer.setEventData ("AAEC");     // already stored
    tree.setProperty ("mode", "Lead", nullptr);
    tree.setProperty ("unknown", 1, nullptr);
    EXPECT_TRUE (log.empty());

    writer.setEventDataCrc (0xFFFFFFFFu);
    EXPECT_EQ (log, std::vector<std::string> { "eventDataCrc=4294967295" });

    // The writer's own callbacks are left out of its writes.
    std::vector<std::string> writerLog;
    writer.onEventDataChange = [&writerLog] (juce::String v) { writerLog.push_back (v.toStdString()); };
    writer.startListening();
    writer.setEventData ("BBBB");
    EXPECT_TRUE (writerLog.empty());
    EXPECT_EQ (log.back(), "eventData=BBBB");
}
