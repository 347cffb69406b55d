#include "content/TuningEntry.h"

#include "content/CommaList.h"
#include "content/MusicalNotes.h"
#include "content/TuningLibrary.h"
#include "foundation/ValueTreeHelpers.h"

namespace
{
    const juce::String majorScale { "P1, M2, M3, P4, P5, M6, M7, P8" };
    const juce::String defaultDrum { "36, 38, 42, 49, 43, 45, 70, 51" };

    // Short names of each note's distance from the first, by the first entry
    // of the interval table with that size; distances past an octave count
    // whole octaves in the number, two or more semitones below the first
    // note have no name and read "m0".
    juce::String intervalsFromNotes (const std::vector<int>& notes)
    {
        juce::StringArray names;
        for (const int note : notes)
        {
            int distance = note - notes.front();
            int octaves = 0;
            if (distance >= 13)
            {
                octaves = (distance - 12 + 11) / 12;
                distance -= 12 * octaves;
            }

            juce::String name = MusicalNotes::Interval::getQuality (MusicalNotes::Interval::Minor) + "0";
            for (const auto& [shortName, size] : MusicalNotes::Interval::getValidIntervals())
            {
                if (size == distance)
                {
                    const auto [quality, number] = MusicalNotes::Interval::splitShortName (shortName);
                    name = MusicalNotes::Interval::getQuality (quality) + juce::String (number + 7 * octaves);
                    break;
                }
            }
            names.add (name);
        }
        return names.joinIntoString (", ");
    }
}

TuningEntry::TuningEntry()
    : ValueTreeWrapper (TuningId)
{
}

TuningEntry::~TuningEntry() = default;

void TuningEntry::initValueTree()
{
    setKey ("C");
    setValue<juce::String> ("Major", NamePropertyId, true);
    setScaleIntervals (majorScale);
    setValue<int> (2, OctavePropertyId, true);
    updateMidiNotes();
    setTranspositionType (RetainNotesString);
}

juce::String TuningEntry::readText (const juce::Identifier& id) const
{
    return readValue<juce::String> (valueTree, id);
}

void TuningEntry::setKey (juce::String key, bool)
{
    setValue<juce::String> (key, KeyPropertyId, true);
    updateMidiNotes();
}

void TuningEntry::setScaleIntervals (juce::String intervals, bool)
{
    setValue<juce::String> (intervals, IntervalsPropertyId, true);
    updateMidiNotes();
}

void TuningEntry::setRootNote (int noteIndex, bool)
{
    setKey (juce::isPositiveAndBelow (noteIndex, MusicalNotes::getNotes().size())
                ? MusicalNotes::getNotes()[noteIndex] : juce::String());
}

void TuningEntry::setName (juce::String name, bool)
{
    setValue<juce::String> (name, NamePropertyId, true);
}

void TuningEntry::setType (juce::String type, bool)
{
    if (type != PercussionTypeString && type != TonalTypeString)
        return;

    setValue<juce::String> (type, TypePropertyId, true);

    if (type == PercussionTypeString && readText (TuningPropertyId).isEmpty())
        setMidiNotes (defaultDrum, true);
}

void TuningEntry::setTranspositionType (juce::String type, bool)
{
    if (type == RetainNotesString || type == RetainIntervalsString)
        setValue<juce::String> (type, TranspositionTypePropertyId, true);
}

void TuningEntry::updateMidiNotes (bool)
{
    if (readText (TypePropertyId) != TonalTypeString)
        return;

    for (const auto* id : { &OctavePropertyId, &KeyPropertyId, &IntervalsPropertyId })
        if (readText (*id).isEmpty())
            return;

    const MusicalNotes::MidiScale scale (readValue<int> (valueTree, OctavePropertyId), getKey(),
                                         readText (IntervalsPropertyId));
    setMidiNotes (scale.toString(), true);
}

void TuningEntry::setMidiNotes (juce::String notes, bool notifySelf)
{
    std::vector<int> values;
    for (const auto& piece : MusicalNotes::splitList (notes, ", "))
        values.push_back (MusicalNotes::readInteger (piece));

    if (values.size() != 8)
        return;
    for (const int value : values)
        if (value < 0 || value > 127)
            return;

    setValue<juce::String> (notes, TuningPropertyId, notifySelf);

    if (readText (TypePropertyId) == TonalTypeString)
    {
        setValue<int> (values.front() / 12 - 2, OctavePropertyId, false);
        setValue<juce::String> (MusicalNotes::getNotes()[values.front() % 12], KeyPropertyId, false);
    }

    setValue<juce::String> (intervalsFromNotes (values), IntervalsPropertyId, false);
}

juce::String TuningEntry::getKey() const
{
    return readText (KeyPropertyId);
}

juce::int8 TuningEntry::getScaleIndex() const
{
    return getScaleIndex (valueTree);
}

juce::StringArray TuningEntry::getMidiNotes() const
{
    return CommaList::split (readText (TuningPropertyId));
}

juce::ValueTree TuningEntry::create (juce::String type)
{
    TuningEntry entry;
    entry.init ({}, true);
    entry.setType (type);
    return entry.getValueTree();
}

void TuningEntry::copy (TuningEntry& source, TuningEntry& destination)
{
    destination.setScaleIntervals (source.readText (IntervalsPropertyId));
    destination.setKey (source.getKey());
    destination.setMidiNotes (source.readText (TuningPropertyId), true);
    destination.setValue<int> (readValue<int> (source.valueTree, OctavePropertyId), OctavePropertyId, true);
    destination.updateMidiNotes();
    destination.setValue<juce::String> (source.readText (NamePropertyId), NamePropertyId, true);
    destination.setTranspositionType (source.readText (TranspositionTypePropertyId));
    destination.setType (source.readText (TypePropertyId));
}

juce::String TuningEntry::getKey (juce::ValueTree tuning)
{
    return readValue<juce::String> (tuning, KeyPropertyId);
}

juce::int8 TuningEntry::getScaleIndex (juce::ValueTree tuning)
{
    return readValue<juce::String> (tuning, NamePropertyId).contains ("Major") ? 0 : 1;
}

juce::String TuningEntry::getTransposedTuning (juce::ValueTree presetTuning, juce::ValueTree songTuning,
                                               juce::ValueTree tuningLibrary)
{
    TuningEntry preset;
    preset.wrap (presetTuning);

    if (songTuning.isValid() && preset.readText (TypePropertyId) == TonalTypeString)
    {
        TuningEntry song;
        song.wrap (songTuning);

        auto intervals = song.readText (IntervalsPropertyId);
        const auto songName = song.readText (NamePropertyId);

        if (preset.readText (NamePropertyId).contains ("Pentatonic") && ! songName.contains ("Pentatonic"))
        {
            auto library = tuningLibrary;
            if (! library.isValid())
                library = ValueTreeHelpers::getTypeFromRoot (presetTuning, TuningLibrary::TuningLibraryId);
            if (! library.isValid())
                library = ValueTreeHelpers::getTypeFromRoot (songTuning, TuningLibrary::TuningLibraryId);

            if (library.isValid())
            {
                TuningLibrary lookup;
                lookup.wrap (library);
                TuningEntry pentatonic;
                pentatonic.wrap (lookup.getTuningEntry (TuningLibrary::TonalCategoryString,
                                                        songName.contains ("Major") ? "Major Pentatonic"
                                                                                    : "Minor Pentatonic"));
                intervals = pentatonic.readText (IntervalsPropertyId);
            }
        }

        // No intervals at all (a song tuning without them, a library without
        // the pentatonic scale): the preset keeps its own notes rather than
        // handing the device an empty list.
        if (! MusicalNotes::splitList (intervals, ", ").isEmpty())
            return MusicalNotes::MidiScale (preset.readValue<int> (preset.valueTree, OctavePropertyId),
                                            song.getKey(), intervals).toString();
    }

    if (preset.readText (TuningPropertyId).isEmpty())
        preset.updateMidiNotes();

    return preset.readText (TuningPropertyId);
}

void TuningEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (! tree.hasType (TuningId))
        return;

    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == TypePropertyId)
        dispatchValue (onTypeChange, tree, id);
    else if (id == KeyPropertyId)
    {
        if (onKeyChange)
            onKeyChange (getKey());
    }
    else if (id == TuningPropertyId)
        dispatchValue (onTuningChange, tree, id);
    else if (id == IntervalsPropertyId)
        dispatchValue (onIntervalsChange, tree, id);
}
