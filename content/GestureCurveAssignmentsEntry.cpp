#include "content/GestureCurveAssignmentsEntry.h"

GestureCurveAssignmentsEntry::GestureCurveAssignmentsEntry()
    : CurveRecordEntry (GestureCurveAssignmentsId, GestureCurveAssignmentsDataPropertyId)
{
}

GestureCurveAssignmentsEntry::~GestureCurveAssignmentsEntry() = default;

juce::ValueTree GestureCurveAssignmentsEntry::create (const juce::String& name, const juce::String& data)
{
    GestureCurveAssignmentsEntry record;
    return createRecord (record, name, data, defaultName);
}

void GestureCurveAssignmentsEntry::setGestureCurveAssignmentsData (const juce::String& data, bool)
{
    setData (data);
}

juce::String GestureCurveAssignmentsEntry::getDefaultData() const
{
    return repeatedByteBase64 (0x01, defaultNumBytes);
}
