#include "songs/SongEntry.h"

#include "content/BezierCurvesEntry.h"
#include "content/CommaList.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/PatternList.h"
#include "content/PresetEntry.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuMode.h"
#include "device/MivuSynthPatch.h"
#include "foundation/CoverImageHelper.h"
#include "foundation/ValueTreeHelpers.h"

SongEntry::SongEntry()
    : ValueTreeWrapper (SongId)
{
}

SongEntry::~SongEntry() = default;

//==============================================================================
void SongEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    setValue<double> (120.0, TempoPropertyId, true);
    setTagList ({});
    setValue<juce::String> ({}, DescriptionPropertyId, true);
    clearCoverImage();
    setValue<bool> (false, ReadOnlyPropertyId, true);

    valueTree.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);

    MivuKitPatch kit;
    kit.init ({}, true);
    appendMode (MivuMode::getModeName (MivuMode::drums), kit.getValueTree());

    for (const auto mode : { MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        MivuSynthPatch synth;
        synth.init ({}, true);
        synth.setValue<juce::String> (MivuMode::getModeName (mode), MivuSynthPatch::ModePropertyId, true);
        appendMode (MivuMode::getModeName (mode), synth.getValueTree());
    }
}

void SongEntry::appendMode (const juce::String& mode, juce::ValueTree patch)
{
    juce::ValueTree modeChild (ModeChildId);
    modeChild.setProperty (NamePropertyId, mode, nullptr);
    modeChild.setProperty (ModeQuantizePropertyId, (int) MivuQuantize::off, nullptr);

    const auto tuningType = mode == MivuMode::getModeName (MivuMode::drums) ? TuningEntry::PercussionTypeString
                                                                            : TuningEntry::TonalTypeString;

    juce::ValueTree sound (PresetEntry::SoundPresetChildId);
    sound.setProperty (PresetEntry::NamePropertyId, juce::String(), nullptr);
    sound.appendChild (patch, nullptr);
    modeChild.appendChild (sound, nullptr);

    modeChild.appendChild (TuningEntry::create (tuningType), nullptr);
    modeChild.appendChild (BezierCurvesEntry::create ({}, {}), nullptr);
    modeChild.appendChild (GestureCurveAssignmentsEntry::create ({}, {}), nullptr);
    modeChild.appendChild (EventCurveAssignmentsEntry::create ({}, {}), nullptr);
    modeChild.appendChild (ModifierList::create(), nullptr);
    modeChild.appendChild (SeekerList::create(), nullptr);
    modeChild.appendChild (PatternList::create(), nullptr);
    modeChild.appendChild (MivuLoopData::create(), nullptr);

    valueTree.appendChild (modeChild, nullptr);
}

void SongEntry::processValueTree()
{
    parseTagList();
}

void SongEntry::parseTagList()
{
    tagSet = CommaList::toTagSet (readValue<juce::String> (valueTree, TagListPropertyId));
}

//==============================================================================
void SongEntry::setName (juce::String name, bool)
{
    setValue<juce::String> (name, NamePropertyId, true);
}

void SongEntry::setDescription (juce::String description, bool)
{
    setValue<juce::String> (description, DescriptionPropertyId, true);
}

void SongEntry::setArtist (juce::String artist, bool)
{
    setValue<juce::String> (artist, ArtistPropertyId, true);
}

void SongEntry::setTagList (juce::String tagList, bool)
{
    setValue<juce::String> (tagList, TagListPropertyId, true);
    parseTagList();
}

void SongEntry::setCoverImage (const juce::Image& image)
{
    if (! image.isValid())
    {
        clearCoverImage();
        return;
    }

    const auto text = CoverImageHelper::addCoverImage (valueTree, image);
    setValue<juce::String> (text, CoverImageHelper::CoverImagePropertyId, true);
}

void SongEntry::clearCoverImage()
{
    setValue<juce::String> ({}, CoverImageHelper::CoverImagePropertyId, true);
    setValue<juce::String> ({}, CoverImageHelper::CoverImageHashPropertyId, true);
}

//==============================================================================
juce::ValueTree SongEntry::getModeChildVT (const juce::String& mode) const
{
    return getModeChildVT (valueTree, mode);
}

MivuQuantize::QuantizeType SongEntry::getModeQuantizeType (const juce::String& mode) const
{
    return (MivuQuantize::QuantizeType) readValue<int> (getModeChildVT (mode), ModeQuantizePropertyId);
}

void SongEntry::setModeQuantizeType (const juce::String& mode, MivuQuantize::QuantizeType type, bool)
{
    const auto modeChild = getModeChildVT (mode);
    if (modeChild.isValid())
        setOtherValue<int> ((int) type, modeChild, ModeQuantizePropertyId, true);
}

juce::String SongEntry::getPresetName (const juce::String& mode) const
{
    return readValue<juce::String> (getModeChildVT (mode).getChild (0), PresetEntry::NamePropertyId);
}

void SongEntry::setPresetName (const juce::String& mode, const juce::String& name)
{
    const auto sound = getModeChildVT (mode).getChildWithName (PresetEntry::SoundPresetChildId);
    if (sound.isValid())
        setOtherValue<juce::String> (name, sound, PresetEntry::NamePropertyId, true);
}

juce::ValueTree SongEntry::getSoundPresetContents (const juce::String& mode) const
{
    return getSoundPresetChild (getModeChildVT (mode));
}

juce::ValueTree SongEntry::getTuningEntry (const juce::String& mode) const
{
    return getChildOfMode (valueTree, TuningEntry::TuningId, mode);
}

juce::ValueTree SongEntry::getModifierList (const juce::String& mode) const
{
    return getChildOfMode (valueTree, ModifierList::ModifierListId, mode);
}

juce::ValueTree SongEntry::getSeekerList (const juce::String& mode) const
{
    return getChildOfMode (valueTree, SeekerList::SeekerListId, mode);
}

juce::ValueTree SongEntry::getBezierCurves (const juce::String& mode) const
{
    return getChildOfMode (valueTree, BezierCurvesEntry::BezierCurvesId, mode);
}

juce::ValueTree SongEntry::getGestureCurveAssignments (const juce::String& mode) const
{
    return getChildOfMode (valueTree, GestureCurveAssignmentsEntry::GestureCurveAssignmentsId, mode);
}

juce::ValueTree SongEntry::getEventCurveAssignments (const juce::String& mode) const
{
    return getChildOfMode (valueTree, EventCurveAssignmentsEntry::EventCurveAssignmentsId, mode);
}

juce::ValueTree SongEntry::getLoopData (const juce::String& mode) const
{
    return getChildOfMode (valueTree, MivuLoopData::LoopDataId, mode);
}

void SongEntry::setTuning (const juce::String& mode, const juce::String& notes)
{
    const auto tuningTree = getTuningEntry (mode);
    if (! tuningTree.isValid())
        return;

    TuningEntry tuning;
    tuning.wrap (tuningTree);
    tuning.setMidiNotes (notes, true);
}

//==============================================================================
bool SongEntry::isReadOnly (juce::ValueTree song)
{
    return song.hasProperty (ReadOnlyPropertyId) && readValue<bool> (song, ReadOnlyPropertyId);
}

void SongEntry::forEachMode (juce::ValueTree song, const std::function<bool (juce::ValueTree)>& visit)
{
    for (const auto& child : song)
        if (child.hasType (ModeChildId) && ! visit (child))
            return;
}

juce::ValueTree SongEntry::getModeChildVT (juce::ValueTree song, const juce::String& mode)
{
    return ValueTreeHelpers::findChild (song, [&mode] (juce::ValueTree child)
    {
        return child.hasType (ModeChildId) && readValue<juce::String> (child, NamePropertyId) == mode;
    });
}

juce::ValueTree SongEntry::getChildOfMode (juce::ValueTree song, const juce::Identifier& type, const juce::String& mode)
{
    return getModeChildVT (song, mode).getChildWithName (type);
}

juce::ValueTree SongEntry::getSoundPresetChild (juce::ValueTree modeChild)
{
    return modeChild.getChildWithName (PresetEntry::SoundPresetChildId).getChild (0);
}

//==============================================================================
void SongEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree.hasType (ModeChildId) && tree.getParent() == valueTree)
    {
        if (id == ModeQuantizePropertyId && onModeQuantizeChange)
        {
            const auto mode = readValue<juce::String> (tree, NamePropertyId);
            onModeQuantizeChange (mode, getModeQuantizeType (mode));
        }
        return;
    }

    if (tree != valueTree)
        return;

    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == TempoPropertyId)
        dispatchValue (onTempoChange, tree, id);
    else if (id == TagListPropertyId)
    {
        parseTagList();
        dispatchValue (onTagListChange, tree, id);
    }
    else if (id == DescriptionPropertyId)
        dispatchValue (onDescriptionChange, tree, id);
    else if (id == ArtistPropertyId)
        dispatchValue (onArtistChange, tree, id);
    else if (id == CoverImageHelper::CoverImagePropertyId)
    {
        // Clearing empties the text before the cache key, so an empty text
        // must not fall back to the image still cached under the old key.
        if (onCoverImageChange)
            onCoverImageChange (readValue<juce::String> (tree, id).isEmpty() ? juce::Image()
                                                                              : CoverImageHelper::getCoverImage (valueTree));
    }
}
