#pragma once

#include "content/CurveRecordEntry.h"

// The device's table of curve assignments for gestures (47 bytes), stored,
// copied and forwarded as text only.
class GestureCurveAssignmentsEntry : public CurveRecordEntry
{
public:
    inline static const juce::Identifier GestureCurveAssignmentsId { "GestureCurveAssignmentsEntry" };
    inline static const juce::Identifier GestureCurveAssignmentsNamePropertyId { "name" };
    inline static const juce::Identifier GestureCurveAssignmentsDataPropertyId { "curveAssignmentsData" };
    inline static const juce::String defaultName { "Default GestureCurveAssignments" };
    static constexpr int defaultNumBytes = 47;

    GestureCurveAssignmentsEntry();
    ~GestureCurveAssignmentsEntry() override;

    // A new detached record; without data the default record.
    static juce::ValueTree create (const juce::String& name, const juce::String& data);

    // Announced to every listener, this record included.
    void setGestureCurveAssignmentsData (const juce::String& data, bool unusedFlag = true);

protected:
    juce::String getDefaultData() const override;

private:
    JUCE_DECLARE_NON_COPYABLE (GestureCurveAssignmentsEntry)
};
