#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// The looper content of one part ("LoopData"): the loop's numbers, its
// event bytes as Base64 text and the device's checksum of those bytes,
// stored as lowercase hex ("ffffffff" means the part holds no loop).
class MivuLoopData : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier LoopDataId { "LoopData" };
    inline static const juce::Identifier WriteIndexPropertyId { "writeIndex" };
    inline static const juce::Identifier RecordStartTimePropertyId { "recordStartTime" };
    inline static const juce::Identifier RecordStopTimePropertyId { "recordStopTime" };
    inline static const juce::Identifier LastEventTimePropertyId { "lastEventTime" };
    inline static const juce::Identifier NBarsPropertyId { "nBars" };
    inline static const juce::Identifier EventDataPropertyId { "eventData" };
    inline static const juce::Identifier EventDataCrcPropertyId { "eventDataCrc" };

    MivuLoopData();
    ~MivuLoopData() override;

    // A new detached tree holding the defaults.
    static juce::ValueTree create();

    // Own callbacks left out. The trailing flag some callers pass has no effect.
    void setEventData (const juce::String& base64Text, bool unusedFlag = false);
    void setEventDataCrc (juce::uint32 crc, bool unusedFlag = false);

    // Every hex digit of the stored text counts, other characters are
    // skipped; only the last eight digits survive. Missing or digitless: 0.
    juce::uint32 getEventDataCrc() const;

    static juce::String crcToText (juce::uint32 crc);
    static juce::uint32 crcFromText (const juce::String& text);

    std::function<void (juce::uint32)> onWriteIndexChange;
    std::function<void (juce::uint32)> onRecordStartTimeChange;
    std::function<void (juce::uint32)> onRecordStopTimeChange;
    std::function<void (juce::uint32)> onLastEventTimeChange;
    std::function<void (juce::uint16)> onNBarsChange;
    std::function<void (juce::String)> onEventDataChange;
    std::function<void (juce::uint32)> onEventDataCrcChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuLoopData)
};
