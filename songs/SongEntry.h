#pragma once

#include "device/MivuQuantize.h"
#include "foundation/ValueTreeWrapper.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <set>

// One song ("SongEntry"): meta data, tempo, the song tuning with the key and
// scale of the whole song, and one "Mode" child per device part holding its
// sound, tuning, curves, modifiers, seekers, patterns and loop. A song file
// is the XML form of one such tree. Modes are found by their exact name.
class SongEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier SongId { "SongEntry" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier TempoPropertyId { "tempo" };
    inline static const juce::Identifier TagListPropertyId { "tagList" };
    inline static const juce::Identifier DescriptionPropertyId { "description" };
    inline static const juce::Identifier ReadOnlyPropertyId { "readOnly" };
    inline static const juce::Identifier ArtistPropertyId { "artist" };
    // Song-wide quantisation of older files; never written here.
    inline static const juce::Identifier OldSongQuantizePropertyId { "quantizationMode" };

    inline static const juce::Identifier ModeChildId { "Mode" };
    inline static const juce::Identifier ModeQuantizePropertyId { "quantizationMode" };
    inline static const juce::Identifier ModeVolumePropertyId { "volume" };

    // Reserved for new songs.
    inline static const juce::String DefaultSongName { "New Song" };

    // Stop rule 1 ends the comparison at the first difference; any other
    // value reads every item of every mode.
    struct CompareOptions
    {
        CompareOptions (int rule = 1) : stopRule (rule) {}
        int stopRule;
    };

    SongEntry();
    ~SongEntry() override;

    // Rebuilds `tagSet` from "tagList".
    void parseTagList();

    // Every write is announced to every listener, this song included; the
    // flags have no effect.
    void setName (juce::String name, bool unusedFlag = true);
    void setDescription (juce::String description, bool unusedFlag = true);
    void setArtist (juce::String artist, bool unusedFlag = true);
    void setTagList (juce::String tagList, bool unusedFlag = true);

    // A null image clears the cover. The cache key changes before the text,
    // so onCoverImageChange finds both in place.
    void setCoverImage (const juce::Image& image);
    void clearCoverImage();

    juce::ValueTree getModeChildVT (const juce::String& mode) const;

    // The stored number as it is, without a range check; 0 when missing.
    MivuQuantize::QuantizeType getModeQuantizeType (const juce::String& mode) const;
    void setModeQuantizeType (const juce::String& mode, MivuQuantize::QuantizeType type, bool unusedFlag = true);

    // Read from the Mode child's first child, written on its "SoundPreset".
    juce::String getPresetName (const juce::String& mode) const;
    void setPresetName (const juce::String& mode, const juce::String& name);

    // Shared handles into the song: writing to them changes the song.
    juce::ValueTree getSoundPresetContents (const juce::String& mode) const;
    juce::ValueTree getTuningEntry (const juce::String& mode) const;
    juce::ValueTree getModifierList (const juce::String& mode) const;
    juce::ValueTree getSeekerList (const juce::String& mode) const;
    juce::ValueTree getBezierCurves (const juce::String& mode) const;
    juce::ValueTree getGestureCurveAssignments (const juce::String& mode) const;
    juce::ValueTree getEventCurveAssignments (const juce::String& mode) const;
    juce::ValueTree getLoopData (const juce::String& mode) const;

    // The part's tuning takes the notes and what they imply (key, octave,
    // intervals); nothing happens without a tuning.
    void setTuning (const juce::String& mode, const juce::String& notes);

    static bool isReadOnly (juce::ValueTree song);

    // Brings a song tree read from an older file up to the current shape in
    // place: song tuning (flat key names), loops, quantisation and volume of
    // every part, the read-only flag. True when anything changed.
    static bool updateStructure (juce::ValueTree song);

    // Each "Mode" child in child order, until `visit` returns false.
    static void forEachMode (juce::ValueTree song, const std::function<bool (juce::ValueTree)>& visit);

    static juce::ValueTree getModeChildVT (juce::ValueTree song, const juce::String& mode);
    static juce::ValueTree getChildOfMode (juce::ValueTree song, const juce::Identifier& type, const juce::String& mode);

    // The patch: the first child of the first "SoundPreset" child.
    static juce::ValueTree getSoundPresetChild (juce::ValueTree modeChild);

    // True when every mode of the first song carries the same sound and
    // performance content as the second song's mode of that name. Adopting
    // the records repairs them in both songs on the way (curve sets reset,
    // pattern banks topped up). The tree argument is not read.
    static bool compareSongModeData (SongEntry& first, SongEntry& second, juce::ValueTree runtimeRoot,
                                     CompareOptions options);

    // Voice by voice: each drum and cymbal against the second kit's voice of
    // the same "index", the shaker against its shaker.
    static bool compareSongPreset (juce::ValueTree firstKit, juce::ValueTree secondKit, CompareOptions options);

    std::function<void (juce::String)> onNameChange;
    std::function<void (float)> onTempoChange;
    std::function<void (juce::String)> onTagListChange;
    std::function<void (juce::String)> onDescriptionChange;
    std::function<void (juce::String)> onArtistChange;
    std::function<void (juce::Image)> onCoverImageChange;
    std::function<void (juce::String, MivuQuantize::QuantizeType)> onModeQuantizeChange;

    std::set<juce::String> tagSet;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;
    void processValueTree() override;

private:
    void appendMode (const juce::String& mode, juce::ValueTree patch);

    JUCE_DECLARE_NON_COPYABLE (SongEntry)
};
