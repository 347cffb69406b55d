#pragma once

#include "content/CurveRecordEntry.h"

// The set of eight Bezier curves of a preset or song part (256 bytes). The
// device tree takes its initial curves from the same default.
class BezierCurvesEntry : public CurveRecordEntry
{
public:
    inline static const juce::Identifier BezierCurvesId { "BezierCurvesEntry" };
    inline static const juce::Identifier BezierCurvesNamePropertyId { "name" };
    inline static const juce::Identifier BezierCurvesDataPropertyId { "bezierCurvesData" };
    inline static const juce::String defaultName { "Default BezierCurves" };

    BezierCurvesEntry();
    ~BezierCurvesEntry() override;

    // Base64 text of the default set: eight straight curves of four points,
    // each x and y a little-endian float from 0 to 32767 (256 bytes).
    static juce::String getDefaultBeziderCurvesString();

    // A new detached record. Without data it is the default record: the
    // default name and set, whatever name is passed.
    static juce::ValueTree create (const juce::String& name, const juce::String& data);

    // Announced to every listener, this record included; no length check.
    void setBezierCurvesData (const juce::String& data, bool unusedFlag = true);

protected:
    juce::String getDefaultData() const override;

    // A stored set that does not decode to exactly 256 bytes is replaced by
    // the default, so the device never receives a short or long table.
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (BezierCurvesEntry)
};
