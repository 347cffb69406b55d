#include "content/EventCurveAssignmentsEntry.h"

EventCurveAssignmentsEntry::EventCurveAssignmentsEntry()
    : CurveRecordEntry (EventCurveAssignmentsId, EventCurveAssignmentsDataPropertyId)
{
}

EventCurveAssignmentsEntry::~EventCurveAssignmentsEntry() = default;

juce::ValueTree EventCurveAssignmentsEntry::create (const juce::String& name, const juce::String& data)
{
    EventCurveAssignmentsEntry record;
    return createRecord (record, name, data, defaultName);
}

void EventCurveAssignmentsEntry::setEventCurveAssignmentsData (const juce::String& data, bool)
{
    setData (data);
}

juce::String EventCurveAssignmentsEntry::getDefaultData() const
{
    return repeatedByteBase64 (0x01, defaultNumBytes);
}
