#include "device/MivuLoopData.h"

MivuLoopData::MivuLoopData()
    : ValueTreeWrapper (LoopDataId)
{
}

MivuLoopData::~MivuLoopData() = default;

juce::ValueTree MivuLoopData::create()
{
    MivuLoopData loopData;
    loopData.init ({}, true);
    return loopData.getValueTree();
}

void MivuLoopData::initValueTree()
{
    setValue<int> (0, WriteIndexPropertyId, false);
    setValue<int> (0, RecordStartTimePropertyId, false);
    setValue<int> (0, RecordStopTimePropertyId, false);
    setValue<int> (0, LastEventTimePropertyId, false);
    setValue<int> (0, NBarsPropertyId, false);
    setValue<juce::String> ({}, EventDataPropertyId, false);
    setValue<juce::String> (crcToText (0xffffffffu), EventDataCrcPropertyId, false);
}

juce::String MivuLoopData::crcToText (juce::uint32 crc)
{
    return juce::String::toHexString ((juce::int64) crc);
}

void MivuLoopData::setEventData (const juce::String& base64Text, bool)
{
    setValue<juce::String> (base64Text, EventDataPropertyId, false);
}

void MivuLoopData::setEventDataCrc (juce::uint32 crc, bool)
{
    setValue<juce::String> (crcToText (crc), EventDataCrcPropertyId, false);
}

juce::uint32 MivuLoopData::getEventDataCrc() const
{
    return crcFromText (readValue<juce::String> (valueTree, EventDataCrcPropertyId));
}

juce::uint32 MivuLoopData::crcFromText (const juce::String& text)
{
    return (juce::uint32) text.getHexValue32();
}

void MivuLoopData::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    auto asUnsigned = [&tree] (const juce::Identifier& property)
    {
        return (juce::uint32) readValue<int> (tree, property);
    };

    if (id == WriteIndexPropertyId)
    {
        if (onWriteIndexChange)
            onWriteIndexChange (asUnsigned (id));
    }
    else if (id == RecordStartTimePropertyId)
    {
        if (onRecordStartTimeChange)
            onRecordStartTimeChange (asUnsigned (id));
    }
    else if (id == RecordStopTimePropertyId)
    {
        if (onRecordStopTimeChange)
            onRecordStopTimeChange (asUnsigned (id));
    }
    else if (id == LastEventTimePropertyId)
    {
        if (onLastEventTimeChange)
            onLastEventTimeChange (asUnsigned (id));
    }
    else if (id == NBarsPropertyId)
    {
        if (onNBarsChange)
            onNBarsChange ((juce::uint16) readValue<int> (tree, id));
    }
    else if (id == EventDataPropertyId)
    {
        if (onEventDataChange)
            onEventDataChange (readValue<juce::String> (tree, id));
    }
    else if (id == EventDataCrcPropertyId)
    {
        if (onEventDataCrcChange)
            onEventDataCrcChange (crcFromText (readValue<juce::String> (tree, id)));
    }
}
