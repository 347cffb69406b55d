#include "songs/SongLibrary.h"

#include "content/BezierCurvesEntry.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/MusicalNotes.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "content/TuningLibrary.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuProperties.h"
#include "device/MivuSynthPatch.h"
#include "foundation/CoverImageHelper.h"
#include "foundation/DebugLog.h"
#include "foundation/ValueTreeHelpers.h"
#include "songs/SongEntry.h"

namespace
{
    constexpr MivuMode::ModeId uploadOrder[] = { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead };
    constexpr MivuMode::ModeId metaDataOrder[] = { MivuMode::bass, MivuMode::chords, MivuMode::drums, MivuMode::lead };
    constexpr MivuMode::ModeId melodicParts[] = { MivuMode::bass, MivuMode::chords, MivuMode::lead };

    const juce::Identifier& loopsTrigger (MivuMode::ModeId mode)
    {
        static const juce::Identifier* const triggers[] = {
            &MivuProperties::TriggerSendDrumsLoopsPropertyId, &MivuProperties::TriggerSendBassLoopsPropertyId,
            &MivuProperties::TriggerSendChordsLoopsPropertyId, &MivuProperties::TriggerSendLeadLoopsPropertyId
        };
        return *triggers[mode];
    }

    // The song stores quantisation as its own type; the device knows the
    // same three numbers and nothing else.
    MivuQuantize::ml_quantizer_mode toDeviceQuantize (int type)
    {
        switch (type)
        {
            case MivuQuantize::grid:   return MivuQuantize::ML_QUANTIZER_MODE_GRID;
            case MivuQuantize::groove: return MivuQuantize::ML_QUANTIZER_MODE_GROOVE;
            default:                   return MivuQuantize::ML_QUANTIZER_MODE_OFF;
        }
    }

    juce::String text (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return ValueTreeWrapper::readValue<juce::String> (tree, id);
    }

    // Name first, then the data through the record's own setter.
    template <typename Record, typename Setter>
    void copyCurveRecord (juce::ValueTree source, juce::ValueTree destination, Setter setData)
    {
        Record from, to;
        from.wrap (source);
        to.wrap (destination);
        to.template setValue<juce::String> (from.getName(), CurveRecordEntry::NamePropertyId, true);
        (to.*setData) (from.getData(), true);
    }

    void copyLoop (juce::ValueTree source, juce::ValueTree destination)
    {
        MivuLoopData from, to;
        from.wrap (source);
        to.wrap (destination);

        for (const auto* id : { &MivuLoopData::WriteIndexPropertyId, &MivuLoopData::RecordStartTimePropertyId,
                                &MivuLoopData::RecordStopTimePropertyId, &MivuLoopData::LastEventTimePropertyId,
                                &MivuLoopData::NBarsPropertyId })
            to.setValue<int> (ValueTreeWrapper::readValue<int> (from.getValueTree(), *id), *id, true);

        to.setValue<juce::String> (text (from.getValueTree(), MivuLoopData::EventDataPropertyId),
                                   MivuLoopData::EventDataPropertyId, true);
        // Through the number, so the text arrives in the device's own form:
        // lower case, no leading zeros.
        to.setValue<juce::String> (MivuLoopData::crcToText (from.getEventDataCrc()),
                                   MivuLoopData::EventDataCrcPropertyId, true);
    }

    void copyListEntries (juce::ValueTree destination, const std::function<void (const std::function<bool (juce::ValueTree)>&)>& forEachSource)
    {
        if (! destination.isValid())
            return;

        for (int i = destination.getNumChildren(); --i >= 0;)
            destination.removeChild (i, nullptr);

        forEachSource ([&destination] (juce::ValueTree entry)
        {
            destination.appendChild (entry.createCopy(), nullptr);
            return true;
        });
    }
}

SongLibrary::SongLibrary()
    : ChildListWrapper (SongLibraryId)
{
}

SongLibrary::~SongLibrary() = default;

void SongLibrary::initValueTree()
{
    setValue<juce::String> ({}, LocationPropertyId, true);
}

void SongLibrary::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == valueTree && id == LocationPropertyId)
        dispatchValue (onLocationChange, tree, id);
}

void SongLibrary::removeSong (const juce::String& name)
{
    const auto song = ValueTreeHelpers::findChild (valueTree, [&name] (juce::ValueTree child)
    {
        return text (child, SongEntry::NamePropertyId) == name;
    });

    if (song.isValid())
        valueTree.removeChild (song, nullptr);
}

juce::String SongLibrary::getNextAvailableSongName (const juce::String& name) const
{
    return getNextAvailableName (cutToName (name), maxNameLength, [this] (juce::String candidate)
    {
        return ValueTreeHelpers::findChild (valueTree, [&candidate] (juce::ValueTree child)
        {
            return text (child, SongEntry::NamePropertyId) == candidate;
        }).isValid();
    }, maxNameBytes);
}

//==============================================================================
void SongLibrary::pushSongToMivu (juce::ValueTree song, juce::ValueTree deviceTree)
{
    SongEntry entry;
    entry.wrap (song);
    const auto songTree = entry.getValueTree();

    MivuProperties device;
    device.wrap (deviceTree);

    {
        const ScopedOnlyNotifyOnChange announceAll (device, false);
        device.setValue<bool> (true, MivuProperties::DeviceUiLockPropertyId, true);
    }

    device.toggleValue (MivuProperties::TriggerEraseSongPropertyId, true);
    const auto songName = text (songTree, SongEntry::NamePropertyId);
    device.setSongName (songName, true);
    device.setValue<float> (ValueTreeWrapper::readValue<float> (songTree, SongEntry::TempoPropertyId),
                            MivuProperties::TempoPropertyId, true);

    const auto tuning = songTree.getChildWithName (TuningEntry::TuningId);
    device.setValue<int> (TuningEntry::getScaleIndex (tuning), MivuProperties::ScalePropertyId, true);

    // A key that names no note would go out as the byte 0xFF: the device
    // keeps its own root note instead.
    const auto key = TuningEntry::getKey (tuning);
    const int rootNote = MusicalNotes::getNote (key);
    if (rootNote >= 0 && rootNote < 12)
        device.setValue<int> (rootNote, MivuProperties::RootNotePropertyId, true);
    else
        DebugLog ("SongLibrary", "Song \"" + songName + "\" has the unknown key \"" + key + "\": its root note is not sent");

    for (auto mode : uploadOrder)
    {
        const auto modeName = MivuMode::getModeName (mode);

        device.queueProgressMessage ("Uploading " + modeName, true);
        device.setPatch (entry.getSoundPresetContents (modeName));
        device.setQuantize (mode, toDeviceQuantize ((int) entry.getModeQuantizeType (modeName)));

        const auto modeChild = entry.getModeChildVT (modeName);
        const int volume = modeChild.isValid() ? ValueTreeWrapper::readValue<int> (modeChild, SongEntry::ModeVolumePropertyId) : 200;
        device.setVolume (mode, (juce::uint8) (volume & 0xff));

        device.toggleValue (MivuProperties::TriggerIncModifierVersionPropertyId, true);
        ModifierList modifiers;
        modifiers.wrap (entry.getModifierList (modeName));
        device.setModifiers (mode, modifiers.getRawModifierList());
        SeekerList seekers;
        seekers.wrap (entry.getSeekerList (modeName));
        device.setSeekers (mode, seekers.getRawSeekerList());
        device.toggleValue (MivuProperties::TriggerIncSeekerVersionPropertyId, true);

        // Each part plays its own note list; the song tuning gave only the
        // device's key and scale.
        device.setTuning (mode, text (entry.getTuningEntry (modeName), TuningEntry::TuningPropertyId));

        device.setBezierCurves (mode, text (entry.getBezierCurves (modeName), BezierCurvesEntry::BezierCurvesDataPropertyId));
        device.setGestureCurveAssignments (mode, text (entry.getGestureCurveAssignments (modeName),
                                                       GestureCurveAssignmentsEntry::GestureCurveAssignmentsDataPropertyId));
        device.setEventCurveAssignments (mode, text (entry.getEventCurveAssignments (modeName),
                                                     EventCurveAssignmentsEntry::EventCurveAssignmentsDataPropertyId));

        auto deviceLoop = getLoopData (mode, device.getValueTree());
        if (deviceLoop.isValid())
        {
            const auto songLoop = entry.getLoopData (modeName);
            for (int i = 0; i < songLoop.getNumProperties(); ++i)
            {
                const auto id = songLoop.getPropertyName (i);
                deviceLoop.setProperty (id, songLoop[id], nullptr);
            }
            device.toggleValue (loopsTrigger (mode), true);
        }
    }

    device.toggleValue (MivuProperties::RequestLooperCrcsPropertyId, true);
    device.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, true);

    {
        const ScopedOnlyNotifyOnChange announceAll (device, false);
        device.setValue<bool> (false, MivuProperties::DeviceUiLockPropertyId, true);
    }

    device.toggleValue (MivuProperties::QueueLoadSongCompletePropertyId, true);
}

//==============================================================================
void SongLibrary::updateMetaData (SongEntry& source, SongEntry& destination)
{
    const auto from = source.getValueTree();
    auto to = destination.getValueTree();

    destination.setArtist (text (from, SongEntry::ArtistPropertyId));

    if (const auto cover = CoverImageHelper::getCoverImage (from); cover.isValid())
        destination.setCoverImage (cover);

    destination.setDescription (text (from, SongEntry::DescriptionPropertyId));
    destination.setTagList (text (from, SongEntry::TagListPropertyId));

    // The source's cache key, also when its image was left alone above.
    to.setProperty (CoverImageHelper::CoverImageHashPropertyId,
                    text (from, CoverImageHelper::CoverImageHashPropertyId), nullptr);

    if (auto destinationTuning = to.getChildWithName (TuningEntry::TuningId); destinationTuning.isValid())
    {
        TuningEntry fromTuning, toTuning;
        fromTuning.wrap (from.getChildWithName (TuningEntry::TuningId));
        toTuning.wrap (destinationTuning);
        TuningEntry::copy (fromTuning, toTuning);
    }

    destination.setValue<float> ((float) ValueTreeWrapper::readValue<double> (from, SongEntry::TempoPropertyId),
                                 SongEntry::TempoPropertyId, true);

    for (auto mode : metaDataOrder)
    {
        const auto modeName = MivuMode::getModeName (mode);
        destination.setPresetName (modeName, source.getPresetName (modeName));
        destination.setModeQuantizeType (modeName, source.getModeQuantizeType (modeName));
    }

    destination.setName (text (from, SongEntry::NamePropertyId));
}

void SongLibrary::updateMetaData (juce::ValueTree source, juce::ValueTree destination)
{
    if (! source.isValid() || ! destination.isValid())
        return;

    SongEntry from, to;
    from.wrap (source);
    to.wrap (destination);
    updateMetaData (from, to);
}

void SongLibrary::copyDescriptiveMetaData (juce::ValueTree source, juce::ValueTree destination)
{
    if (! destination.isValid())
        return;

    SongEntry to;
    to.wrap (destination);
    to.setArtist (text (source, SongEntry::ArtistPropertyId));
    to.setDescription (text (source, SongEntry::DescriptionPropertyId));
    to.setTagList (text (source, SongEntry::TagListPropertyId));

    // The key first, so that whoever hears the new picture finds its key.
    to.setValue<juce::String> (text (source, CoverImageHelper::CoverImageHashPropertyId),
                               CoverImageHelper::CoverImageHashPropertyId, true);
    to.setValue<juce::String> (text (source, CoverImageHelper::CoverImagePropertyId),
                               CoverImageHelper::CoverImagePropertyId, true);
}

void SongLibrary::updateSong (juce::ValueTree source, juce::ValueTree destination)
{
    if (! source.isValid() || ! destination.isValid())
        return;

    updateMetaData (source, destination);

    SongEntry from, to;
    from.wrap (source);
    to.wrap (destination);

    SongEntry::forEachMode (from.getValueTree(), [&from, &to] (juce::ValueTree modeChild)
    {
        const auto modeName = text (modeChild, SongEntry::NamePropertyId);

        if (MivuMode::getModeId (modeName) == MivuMode::drums)
        {
            MivuKitPatch fromPatch, toPatch;
            fromPatch.wrap (from.getSoundPresetContents (modeName));
            toPatch.wrap (to.getSoundPresetContents (modeName));
            toPatch.copyProperties (fromPatch, false);
        }
        else
        {
            MivuSynthPatch fromPatch, toPatch;
            fromPatch.wrap (from.getSoundPresetContents (modeName));
            toPatch.wrap (to.getSoundPresetContents (modeName));
            toPatch.copyProperties (fromPatch, false);
        }

        TuningEntry fromTuning, toTuning;
        fromTuning.wrap (from.getTuningEntry (modeName));
        toTuning.wrap (to.getTuningEntry (modeName));
        TuningEntry::copy (fromTuning, toTuning);

        copyCurveRecord<BezierCurvesEntry> (from.getBezierCurves (modeName), to.getBezierCurves (modeName),
                                            &BezierCurvesEntry::setBezierCurvesData);
        copyCurveRecord<GestureCurveAssignmentsEntry> (from.getGestureCurveAssignments (modeName),
                                                       to.getGestureCurveAssignments (modeName),
                                                       &GestureCurveAssignmentsEntry::setGestureCurveAssignmentsData);
        copyCurveRecord<EventCurveAssignmentsEntry> (from.getEventCurveAssignments (modeName),
                                                     to.getEventCurveAssignments (modeName),
                                                     &EventCurveAssignmentsEntry::setEventCurveAssignmentsData);

        ModifierList fromModifiers, toModifiers;
        fromModifiers.wrap (from.getModifierList (modeName));
        toModifiers.wrap (to.getModifierList (modeName));
        copyModifierList (fromModifiers, toModifiers);

        SeekerList fromSeekers, toSeekers;
        fromSeekers.wrap (from.getSeekerList (modeName));
        toSeekers.wrap (to.getSeekerList (modeName));
        copySeekerList (fromSeekers, toSeekers);

        copyLoop (from.getLoopData (modeName), to.getLoopData (modeName));
        return true;
    });
}

void SongLibrary::copyModifierList (ModifierList& source, ModifierList& destination)
{
    copyListEntries (destination.getValueTree(), [&source] (const auto& visit) { source.forEachModifier (visit); });
}

void SongLibrary::copySeekerList (SeekerList& source, SeekerList& destination)
{
    copyListEntries (destination.getValueTree(), [&source] (const auto& visit) { source.forEachSeeker (visit); });
}

void SongLibrary::updateSongTuning (SongEntry& song, juce::int8 scaleIndex, const juce::String& key,
                                    juce::ValueTree tuningLibrary)
{
    if (! tuningLibrary.isValid())
        return;

    TuningLibrary library;
    library.wrap (tuningLibrary);
    const auto scale = library.getTuningEntry (TuningLibrary::TonalCategoryString,
                                               scaleIndex == 1 ? "Natural Minor" : "Major");

    const auto songTuningTree = song.getValueTree().getChildWithName (TuningEntry::TuningId);
    TuningEntry songTuning;
    songTuning.wrap (songTuningTree);

    // Stored under its flat name ("C#" becomes "Db"); no note, no key.
    const int note = MusicalNotes::getNote (key);
    songTuning.setKey (note >= 0 && note < 12 ? MusicalNotes::getNotes()[note] : juce::String());
    songTuning.setName (text (scale, TuningEntry::NamePropertyId));
    songTuning.setScaleIntervals (text (scale, TuningEntry::IntervalsPropertyId));

    for (auto mode : melodicParts)
    {
        const auto modeName = MivuMode::getModeName (mode);
        song.setTuning (modeName, TuningEntry::getTransposedTuning (song.getTuningEntry (modeName), songTuningTree,
                                                                    library.getValueTree()));
    }
}
