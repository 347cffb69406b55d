#include "content/BezierCurvesEntry.h"

#include "device/DefaultCurveSet.h"

BezierCurvesEntry::BezierCurvesEntry()
    : CurveRecordEntry (BezierCurvesId, BezierCurvesDataPropertyId)
{
}

BezierCurvesEntry::~BezierCurvesEntry() = default;

juce::String BezierCurvesEntry::getDefaultBeziderCurvesString()
{
    return DefaultCurveSet::toBase64();
}

juce::ValueTree BezierCurvesEntry::create (const juce::String& name, const juce::String& data)
{
    BezierCurvesEntry record;
    return createRecord (record, name, data, defaultName);
}

void BezierCurvesEntry::setBezierCurvesData (const juce::String& data, bool)
{
    setData (data);
}

juce::String BezierCurvesEntry::getDefaultData() const
{
    return getDefaultBeziderCurvesString();
}

void BezierCurvesEntry::processValueTree()
{
    juce::MemoryOutputStream decoded;
    const bool isBase64 = juce::Base64::convertFromBase64 (decoded, getData());

    if (! isBase64 || decoded.getDataSize() != (size_t) DefaultCurveSet::numBytes)
        setData (getDefaultData());
}
