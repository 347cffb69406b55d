#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// Which MIDI note each of a part's eight pads plays ("TuningEntry"). A tonal
// tuning computes its notes from key, octave and intervals whenever one of
// them changes; a percussion tuning keeps a fixed list of drum notes.
class TuningEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier TuningId { "TuningEntry" };
    inline static const juce::Identifier KeyPropertyId { "key" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier IntervalsPropertyId { "intervals" };
    inline static const juce::Identifier OctavePropertyId { "midiOctave" };
    inline static const juce::Identifier TranspositionTypePropertyId { "transpositionType" };
    inline static const juce::Identifier TypePropertyId { "type" };
    inline static const juce::Identifier TuningPropertyId { "tuning" };

    inline static const juce::String PercussionTypeString { "percussion" };
    inline static const juce::String TonalTypeString { "tonal" };
    inline static const juce::String RetainNotesString { "RetainNotes" };
    inline static const juce::String RetainIntervalsString { "RetainIntervals" };

    TuningEntry();
    ~TuningEntry() override;

    // The flags of these setters have no effect: every write is announced to
    // every listener, this wrapper included.
    void setKey (juce::String key, bool unusedFlag = true);
    void setScaleIntervals (juce::String intervals, bool unusedFlag = true);
    void setRootNote (int noteIndex, bool unusedFlag = true);
    void setName (juce::String name, bool unusedFlag = true);
    void setType (juce::String type, bool unusedFlag = true);
    void setTranspositionType (juce::String type, bool unusedFlag = true);
    void updateMidiNotes (bool unusedFlag = true);

    // Takes a list of exactly eight notes from 0 to 127 and derives the
    // intervals from it (and key and octave on a tonal tuning); anything else
    // changes nothing. `notifySelf` applies to the "tuning" write only.
    void setMidiNotes (juce::String notes, bool notifySelf);

    juce::String getKey() const;
    // 0 when the name says "Major", else 1: the device's scale index.
    juce::int8 getScaleIndex() const;
    // "tuning" cut at every comma, pieces untrimmed, empty ones kept.
    juce::StringArray getMidiNotes() const;

    // A new detached tree with every default, then setType (type).
    static juce::ValueTree create (juce::String type);

    // Copies all fields, the type last, so the destination computes with its
    // own old type throughout.
    static void copy (TuningEntry& source, TuningEntry& destination);

    static juce::String getKey (juce::ValueTree tuning);
    static juce::int8 getScaleIndex (juce::ValueTree tuning);

    // The notes a preset's tuning plays in a song: a tonal preset takes the
    // song's key and scale at its own octave, and a pentatonic preset stays
    // pentatonic. Without a song, or for any other tuning, the preset's own
    // notes (computed and written into its tree when it has none yet).
    static juce::String getTransposedTuning (juce::ValueTree presetTuning, juce::ValueTree songTuning,
                                             juce::ValueTree tuningLibrary);

    std::function<void (juce::String)> onNameChange;
    std::function<void (juce::String)> onTypeChange;
    std::function<void (juce::String)> onKeyChange;
    std::function<void (juce::String)> onTuningChange;
    std::function<void (juce::String)> onIntervalsChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    juce::String readText (const juce::Identifier& id) const;

    JUCE_DECLARE_NON_COPYABLE (TuningEntry)
};
