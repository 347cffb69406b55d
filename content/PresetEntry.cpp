#include "content/PresetEntry.h"

#include "content/BezierCurvesEntry.h"
#include "content/CommaList.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/PatternList.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/DefaultCurveSet.h"
#include "device/MivuKitPatch.h"
#include "foundation/CoverImageHelper.h"

namespace
{
    const juce::Identifier oldKeyPropertyId { "key" };

    // Step 1: a missing tuning is added; an old "key" beside the tuning moves
    // into a fresh one that keeps the old type and notes.
    bool updateTuning (juce::ValueTree preset)
    {
        const bool hasKey = preset.hasProperty (oldKeyPropertyId);
        auto oldTuning = preset.getChildWithName (TuningEntry::TuningId);

        if (oldTuning.isValid() && ! hasKey)
            return false;

        auto tuning = TuningEntry::create (TuningEntry::TonalTypeString);

        if (hasKey && oldTuning.isValid())
        {
            TuningEntry entry;
            entry.wrap (tuning);
            entry.setKey (preset[oldKeyPropertyId].toString());
            entry.setType (oldTuning.hasProperty (TuningEntry::TypePropertyId)
                               ? oldTuning[TuningEntry::TypePropertyId].toString()
                               : TuningEntry::TonalTypeString);
            entry.setMidiNotes (oldTuning[TuningEntry::TuningPropertyId].toString(), true);

            preset.removeChild (oldTuning, nullptr);
            preset.removeProperty (oldKeyPropertyId, nullptr);
        }

        preset.appendChild (tuning, nullptr);
        return true;
    }

    bool appendWhenMissing (juce::ValueTree preset, const juce::Identifier& type, const std::function<juce::ValueTree()>& create)
    {
        if (preset.getChildWithName (type).isValid())
            return false;

        preset.appendChild (create(), nullptr);
        return true;
    }

    // Step 4: only a set of exactly 256 decoded bytes stays.
    bool updateCurveSet (juce::ValueTree preset)
    {
        if (appendWhenMissing (preset, BezierCurvesEntry::BezierCurvesId, [] { return BezierCurvesEntry::create ({}, {}); }))
            return true;

        auto curves = preset.getChildWithName (BezierCurvesEntry::BezierCurvesId);
        juce::MemoryOutputStream decoded (256);
        juce::Base64::convertFromBase64 (decoded, curves[BezierCurvesEntry::BezierCurvesDataPropertyId].toString());

        const auto defaultSet = BezierCurvesEntry::getDefaultBeziderCurvesString();
        if (decoded.getDataSize() == (size_t) DefaultCurveSet::numBytes || defaultSet.isEmpty())
            return false;

        curves.setProperty (BezierCurvesEntry::BezierCurvesDataPropertyId, defaultSet, nullptr);
        return true;
    }

    // Steps 5 and 6: an empty table gets the default one; any other text
    // stays, whatever its length.
    bool updateAssignments (juce::ValueTree preset, const juce::Identifier& type, const juce::Identifier& dataId,
                            const std::function<juce::ValueTree()>& createDefault)
    {
        if (appendWhenMissing (preset, type, createDefault))
            return true;

        auto table = preset.getChildWithName (type);
        if (table[dataId].toString().isNotEmpty())
            return false;

        table.setProperty (dataId, createDefault()[dataId], nullptr);
        return true;
    }

    // Step 9: a drum kit plays a percussion tuning, every other sound a
    // tonal one.
    bool updateTuningType (juce::ValueTree preset)
    {
        auto tuning = preset.getChildWithName (TuningEntry::TuningId);
        const auto sound = preset.getChildWithName (PresetEntry::SoundPresetChildId);
        if (! tuning.isValid() || ! sound.isValid())
            return false;

        const auto expected = sound.getChild (0).getType() == MivuKitPatch::KitPatchId
                                  ? TuningEntry::PercussionTypeString
                                  : TuningEntry::TonalTypeString;

        if (tuning[TuningEntry::TypePropertyId].toString() == expected)
            return false;

        tuning.setProperty (TuningEntry::TypePropertyId, expected, nullptr);
        return true;
    }
}

PresetEntry::PresetEntry()
    : ValueTreeWrapper (PresetEntryId)
{
}

PresetEntry::~PresetEntry() = default;

void PresetEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    setValue<juce::String> ({}, DescriptionPropertyId, true);
    setValue<juce::String> ({}, TagListPropertyId, true);
    parseTagList();
    setValue<juce::String> ({}, CoverImagePropertyId, true);
    setValue<juce::String> ({}, CoverImageHelper::CoverImageHashPropertyId, true);
    setValue<juce::String> (juce::Uuid().toString(), UuidPropertyId, true);

    juce::ValueTree sound (SoundPresetChildId);
    sound.setProperty (NamePropertyId, juce::String(), nullptr);
    valueTree.appendChild (sound, nullptr);

    valueTree.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
    valueTree.appendChild (ModifierList::create(), nullptr);
    valueTree.appendChild (SeekerList::create(), nullptr);
    valueTree.appendChild (BezierCurvesEntry::create ({}, {}), nullptr);
    valueTree.appendChild (GestureCurveAssignmentsEntry::create ({}, {}), nullptr);
    valueTree.appendChild (EventCurveAssignmentsEntry::create ({}, {}), nullptr);
    valueTree.appendChild (PatternList::create(), nullptr);
}

void PresetEntry::processValueTree()
{
    parseTagList();
}

void PresetEntry::parseTagList()
{
    tags = CommaList::toTagSet (readValue<juce::String> (valueTree, TagListPropertyId));
}

juce::Image PresetEntry::getCoverImage() const
{
    juce::MemoryOutputStream decoded (256);
    if (! juce::Base64::convertFromBase64 (decoded, readValue<juce::String> (valueTree, CoverImagePropertyId))
        || decoded.getDataSize() == 0)
        return {};

    return CoverImageHelper::decodeCover (decoded.getData(), decoded.getDataSize());
}

void PresetEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    if (id == UuidPropertyId)
        dispatchValue (onUuidChange, tree, id);
    else if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == DescriptionPropertyId)
        dispatchValue (onDescriptionChange, tree, id);
    else if (id == TagListPropertyId)
    {
        parseTagList();
        dispatchValue (onTagListChange, tree, id);
    }
    else if (id == CoverImagePropertyId)
    {
        if (onCoverImageChange)
            onCoverImageChange (getCoverImage());
    }
}

bool PresetEntry::updateStructure (juce::ValueTree preset)
{
    bool changed = updateTuning (preset);

    changed |= appendWhenMissing (preset, ModifierList::ModifierListId, [] { return ModifierList::create(); });
    changed |= appendWhenMissing (preset, SeekerList::SeekerListId, [] { return SeekerList::create(); });
    changed |= updateCurveSet (preset);
    changed |= updateAssignments (preset, GestureCurveAssignmentsEntry::GestureCurveAssignmentsId,
                                  GestureCurveAssignmentsEntry::GestureCurveAssignmentsDataPropertyId,
                                  [] { return GestureCurveAssignmentsEntry::create ({}, {}); });
    changed |= updateAssignments (preset, EventCurveAssignmentsEntry::EventCurveAssignmentsId,
                                  EventCurveAssignmentsEntry::EventCurveAssignmentsDataPropertyId,
                                  [] { return EventCurveAssignmentsEntry::create ({}, {}); });
    changed |= appendWhenMissing (preset, PatternList::PatternListId, [] { return PatternList::create(); });

    if (! preset.hasProperty (DescriptionPropertyId))
    {
        preset.setProperty (DescriptionPropertyId, juce::String(), nullptr);
        changed = true;
    }

    changed |= updateTuningType (preset);
    return changed;
}
