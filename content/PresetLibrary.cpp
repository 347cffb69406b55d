#include "content/PresetLibrary.h"

#include "content/BezierCurvesEntry.h"
#include "content/EditBufferLookup.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/PresetEntry.h"
#include "content/PresetList.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuProperties.h"

PresetLibrary::PresetLibrary()
    : ChildListWrapper (PresetLibraryId)
{
}

PresetLibrary::~PresetLibrary() = default;

void PresetLibrary::initValueTree()
{
    setValue<juce::String> ({}, LocationPropertyId, true);

    for (const auto& entry : MivuMode::modeData)
    {
        PresetList list;
        list.init ({}, true);
        list.setValue<juce::String> (entry.name, PresetList::ModePropertyId, true);
        valueTree.appendChild (list.getValueTree(), nullptr);
    }
}

void PresetLibrary::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == valueTree && id == LocationPropertyId)
        dispatchValue (onLocationChange, tree, id);
}

void PresetLibrary::loadPreset (MivuMode::ModeId mode, juce::ValueTree preset, juce::ValueTree runtimeRoot)
{
    MivuProperties device;
    device.wrap (runtimeRoot);

    {
        const ScopedOnlyNotifyOnChange announceAll (device, false);
        device.queueProgressMessage ("Uploading " + MivuMode::getModeName (mode), true);
        device.setValue<bool> (true, MivuProperties::DeviceUiLockPropertyId, true);
    }

    device.setPatch (preset.getChildWithName (PresetEntry::SoundPresetChildId).getChild (0));

    const auto songTuning = findEditBufferSong (runtimeRoot).getChildWithName (TuningEntry::TuningId);

    const ScopedOnlyNotifyOnChange announceAll (device, false);

    device.setPresetName (mode, preset.getProperty (PresetEntry::NamePropertyId).toString());

    device.toggleValue (MivuProperties::TriggerIncModifierVersionPropertyId, true);
    ModifierList modifiers;
    modifiers.wrap (preset);
    device.setModifiers (mode, modifiers.getRawModifierList());

    SeekerList seekers;
    seekers.wrap (preset);
    device.setSeekers (mode, seekers.getRawSeekerList());
    device.toggleValue (MivuProperties::TriggerIncSeekerVersionPropertyId, true);

    device.setTuning (mode, TuningEntry::getTransposedTuning (preset.getChildWithName (TuningEntry::TuningId),
                                                              songTuning, {}));

    // Read straight from the children: wrapping the curve set would repair
    // it inside the library's preset, and the load sends what it finds.
    const auto childText = [&preset] (const juce::Identifier& type, const juce::Identifier& property)
    {
        return preset.getChildWithName (type).getProperty (property).toString();
    };
    device.setBezierCurves (mode, childText (BezierCurvesEntry::BezierCurvesId, BezierCurvesEntry::BezierCurvesDataPropertyId));
    device.setGestureCurveAssignments (mode, childText (GestureCurveAssignmentsEntry::GestureCurveAssignmentsId,
                                                        GestureCurveAssignmentsEntry::GestureCurveAssignmentsDataPropertyId));
    device.setEventCurveAssignments (mode, childText (EventCurveAssignmentsEntry::EventCurveAssignmentsId,
                                                      EventCurveAssignmentsEntry::EventCurveAssignmentsDataPropertyId));

    device.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, true);
    device.setVolume (mode, 200);
    device.setValue<int> (4, MivuProperties::UpdateCommandPropertyId, true);
    device.setValue<bool> (false, MivuProperties::DeviceUiLockPropertyId, true);
    device.toggleValue (MivuProperties::QueueLoadPresetCompletePropertyId, true);
}
