#pragma once

#include "content/CurveRecordEntry.h"

// The device's table of curve assignments for events (14 bytes), stored,
// copied and forwarded as text only.
class EventCurveAssignmentsEntry : public CurveRecordEntry
{
public:
    inline static const juce::Identifier EventCurveAssignmentsId { "EventCurveAssignmentsEntry" };
    inline static const juce::Identifier EventCurveAssignmentsNamePropertyId { "name" };
    inline static const juce::Identifier EventCurveAssignmentsDataPropertyId { "curveAssignmentsData" };
    inline static const juce::String defaultName { "Default EventCurveAssignments" };
    static constexpr int defaultNumBytes = 14;

    EventCurveAssignmentsEntry();
    ~EventCurveAssignmentsEntry() override;

    // A new detached record; without data the default record.
    static juce::ValueTree create (const juce::String& name, const juce::String& data);

    // Announced to every listener, this record included.
    void setEventCurveAssignmentsData (const juce::String& data, bool unusedFlag = true);

protected:
    juce::String getDefaultData() const override;

private:
    JUCE_DECLARE_NON_COPYABLE (EventCurveAssignmentsEntry)
};
