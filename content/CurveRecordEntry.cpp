#include "content/CurveRecordEntry.h"

CurveRecordEntry::CurveRecordEntry (const juce::Identifier& type, const juce::Identifier& dataProperty)
    : ValueTreeWrapper (type), dataPropertyId (dataProperty)
{
}

CurveRecordEntry::~CurveRecordEntry() = default;

juce::String CurveRecordEntry::getName() const
{
    return readValue<juce::String> (valueTree, NamePropertyId);
}

juce::String CurveRecordEntry::getData() const
{
    return readValue<juce::String> (valueTree, dataPropertyId);
}

juce::String CurveRecordEntry::repeatedByteBase64 (juce::uint8 byte, int count)
{
    juce::MemoryBlock bytes ((size_t) count);
    bytes.fillWith (byte);
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

void CurveRecordEntry::setData (const juce::String& data)
{
    setValue<juce::String> (data, dataPropertyId, true);
}

juce::ValueTree CurveRecordEntry::createRecord (CurveRecordEntry& record, const juce::String& name,
                                                const juce::String& data, const juce::String& defaultName)
{
    record.init ({}, true);
    record.setValue<juce::String> (data.isNotEmpty() ? name : defaultName, NamePropertyId, true);
    record.setData (data.isNotEmpty() ? data : record.getDefaultData());
    return record.getValueTree();
}

void CurveRecordEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == dataPropertyId)
        dispatchValue (onDataChange, tree, id);
}

void CurveRecordEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    setData (getDefaultData());
}
