#include "device/MivuProperties.h"

#include "device/DefaultCurveSet.h"
#include "device/PatchChecksum.h"
#include "foundation/ValueTreeHelpers.h"

namespace
{
    constexpr MivuMode::ModeId playedModes[] = { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead };

    // A song keeps each part's patch in its "Mode" child's "SoundPreset";
    // the preset's name sits on the "SoundPreset", the part's name on "Mode".
    const juce::Identifier& songModeChildType()
    {
        static const juce::Identifier type { "Mode" };
        return type;
    }

    MivuMode::ModeId modeOf (const juce::ValueTree& child, const juce::Identifier& modeProperty)
    {
        return MivuMode::getModeId (child.getProperty (modeProperty).toString());
    }

    juce::uint8 lowByte (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return (juce::uint8) (ValueTreeWrapper::readValue<int> (tree, id) & 0xff);
    }

    std::vector<juce::String> listTexts (const juce::ValueTree& list, const juce::Identifier& dataProperty)
    {
        std::vector<juce::String> texts;
        for (const auto& child : list)
            texts.push_back (child.getProperty (dataProperty).toString());
        return texts;
    }

    std::vector<std::pair<juce::String, juce::uint32>> listPatterns (const juce::ValueTree& list)
    {
        std::vector<std::pair<juce::String, juce::uint32>> patterns;
        for (const auto& child : list)
            patterns.emplace_back (child.getProperty (MivuProperties::PatternChildDataPropertyId).toString(),
                                   (juce::uint32) ValueTreeWrapper::readValue<int> (child, MivuProperties::PatternChildDurationPropertyId));
        return patterns;
    }
}

MivuProperties::MivuProperties()
    : ValueTreeWrapper (MivuPropertiesId)
{
}

MivuProperties::~MivuProperties() = default;

//==============================================================================
void MivuProperties::initValueTree()
{
    // The tree is still detached: nobody hears these writes.
    setValue<int> (0, AmpVolumePropertyId, false);
    setValue<bool> (false, AnyEventsInLooperPropertyId, false);
    setValue<int> (0, AutoPowerDownPropertyId, false);
    setValue<int> (0, BatteryChargePercentPropertyId, false);
    setValue<int> (disconnected, ConnectionStatusPropertyId, false);
    setValue<juce::String> ("-.-.-", FirmwareVersionId, false);
    setValue<juce::String> ("---------", HardwareSerialNumberId, false);
    setValue<int> (METRONOME_MODE_ON, MetronomeModePropertyId, false);
    setValue<int> (singleChannel, MidiModePropertyId, false);
    setValue<int> (12, PitchBendRangePropertyId, false);
    setValue<int> (60, RootNotePropertyId, false);
    setPresetCrcs ({ 0, 0, 0, 0 });
    setProgressMessage ({});
    setValue<int> (0, ScalePropertyId, false);
    setValue<juce::String> ({}, SongNamePropertyId, false);
    setValue<bool> (false, SongModifiedPropertyId, false);
    setValue<bool> (true, SpeakerEnablePropertyId, false);
    setValue<float> (120.0f, TempoPropertyId, false);
    setValue<int> (0, TransportStatePropertyId, false);
    setValue<bool> (true, MobileMidiModePropertyId, false);
    setValue<int> (-1, TransportCommandPropertyId, false);

    for (auto* id : { &RequestTransportStatePropertyId, &RequestAmpVolumePropertyId, &RequestSongDataPropertyId,
                      &RequestLooperCrcsPropertyId, &RequestPresetCrcsId, &DeviceUiLockPropertyId,
                      &TriggerEraseActiveLoopPropertyId, &TriggerEraseSongPropertyId,
                      &TriggerSendBassModifiersPropertyId, &TriggerSendChordsModifiersPropertyId,
                      &TriggerSendDrumsModifiersPropertyId, &TriggerSendLeadModifiersPropertyId,
                      &TriggerSendBassSeekersPropertyId, &TriggerSendChordsSeekersPropertyId,
                      &TriggerSendDrumsSeekersPropertyId, &TriggerSendLeadSeekersPropertyId,
                      &TriggerSendBassPatternsPropertyId, &TriggerSendChordsPatternsPropertyId,
                      &TriggerSendDrumsPatternsPropertyId, &TriggerSendLeadPatternsPropertyId,
                      &TriggerIncModifierVersionPropertyId, &TriggerIncSeekerVersionPropertyId,
                      &QueueLoadSongCompletePropertyId, &QueueLoadPresetCompletePropertyId,
                      &TriggerLoadSongCompletePropertyId, &TriggerLoadPresetCompletePropertyId,
                      &QueuePullSongCompletePropertyId, &TriggerSongPullCompletePropertyId,
                      &TriggerPresetPullCompletePropertyId })
        setValue<bool> (false, *id, false);

    setValue<int> (0, UpdateCommandPropertyId, false);
    setValue<bool> (false, ReportCommsErrorPropertyId, false);
    setValue<bool> (false, ReportCriticalCommsErrorPropertyId, false);

    // Children, in their fixed order.
    kitPatch.init (valueTree, true);

    for (auto [mode, member] : { std::pair { MivuMode::bass, &synthPatch1 },
                                 std::pair { MivuMode::chords, &synthPatch2 },
                                 std::pair { MivuMode::lead, &synthPatch3 } })
    {
        member->init ({}, true);
        auto patch = member->getValueTree();
        patch.setProperty (MivuSynthPatch::ModePropertyId, MivuMode::getModeName (mode), nullptr);
        valueTree.appendChild (patch, nullptr);
    }

    mixerPatch.init (valueTree, true);

    auto appendPerMode = [this] (const juce::Identifier& type,
                                 const std::function<void (juce::ValueTree&, const juce::String&)>& fill)
    {
        for (auto mode : playedModes)
        {
            juce::ValueTree child (type);
            fill (child, MivuMode::getModeName (mode));
            valueTree.appendChild (child, nullptr);
        }
    };

    appendPerMode (ModeTuningId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (TuningModePropertyId, name, nullptr);
        c.setProperty (TuningPropertyId, "1,2,3,4,5,6,7,8", nullptr);
    });
    appendPerMode (ModeSettingsId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (ModeSettingsModePropertyId, name, nullptr);
        c.setProperty (ModeSettingsQuantizePropertyId, (int) MivuQuantize::ML_QUANTIZER_MODE_OFF, nullptr);
    });
    appendPerMode (ModifiersId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (ModifiersModePropertyId, name, nullptr);
    });
    appendPerMode (SeekersId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (SeekersModePropertyId, name, nullptr);
    });

    const auto defaultCurves = DefaultCurveSet::toBase64();
    appendPerMode (BezierCurvesId, [&defaultCurves] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (BezierCurvesModePropertyId, name, nullptr);
        c.setProperty (BezierCurvesDataPropertyId, defaultCurves, nullptr);
    });
    appendPerMode (GestureCurveAssignmentsId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (GestureCurveAssignmentsModePropertyId, name, nullptr);
        c.setProperty (GestureCurveAssignmentsDataPropertyId, juce::String(), nullptr);
    });
    appendPerMode (EventCurveAssignmentsId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (EventCurveAssignmentsModePropertyId, name, nullptr);
        c.setProperty (EventCurveAssignmentsDataPropertyId, juce::String(), nullptr);
    });
    appendPerMode (PatternsId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (PatternsModePropertyId, name, nullptr);
    });

    userParams.init (valueTree, true);

    for (auto mode : playedModes)
    {
        auto loop = MivuLoopData::create();
        loop.setProperty (LoopDataModePropertyId, MivuMode::getModeName (mode), nullptr);
        valueTree.appendChild (loop, nullptr);
        getLoopDataMember (mode)->wrap (loop);
    }

    appendPerMode (ModePresetNameId, [] (juce::ValueTree& c, const juce::String& name)
    {
        c.setProperty (PresetNameModePropertyId, name, nullptr);
        c.setProperty (PresetNamePropertyId, juce::String(), nullptr);
    });
}

void MivuProperties::processValueTree()
{
    // Members whose child is missing keep what they had.
    kitPatch.wrap (valueTree.getChildWithName (MivuKitPatch::KitPatchId));

    for (auto mode : { MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        const auto name = MivuMode::getModeName (mode);
        getSynthPatch (mode)->wrap (ValueTreeHelpers::findChild (valueTree, [&name] (juce::ValueTree child)
        {
            return child.hasType (MivuSynthPatch::SynthPatchId) && MivuSynthPatch::getMode (child) == name;
        }));
    }

    mixerPatch.wrap (valueTree.getChildWithName (MivuMixerPatch::MixerPatchId));
    userParams.wrap (valueTree.getChildWithName (MivuUserParams::MivuUserParamsId));

    for (auto mode : { MivuMode::lead, MivuMode::bass, MivuMode::drums, MivuMode::chords })
        getLoopDataMember (mode)->wrap (getLoopData (mode, valueTree));
}

MivuSynthPatch* MivuProperties::getSynthPatch (MivuMode::ModeId mode)
{
    switch (mode)
    {
        case MivuMode::bass:   return &synthPatch1;
        case MivuMode::chords: return &synthPatch2;
        case MivuMode::lead:   return &synthPatch3;
        default:               return nullptr;
    }
}

MivuLoopData* MivuProperties::getLoopDataMember (MivuMode::ModeId mode)
{
    switch (mode)
    {
        case MivuMode::bass:   return &loopData1;
        case MivuMode::chords: return &loopData2;
        case MivuMode::lead:   return &loopData3;
        case MivuMode::drums:  return &loopData4;
        default:               return nullptr;
    }
}

//==============================================================================
void MivuProperties::setFirmwareVersion (const juce::String& version)
{
    setValue<juce::String> (version, FirmwareVersionId, false);
}

void MivuProperties::setHardwareSerialNumber (const juce::String& serialNumber)
{
    setValue<juce::String> (serialNumber, HardwareSerialNumberId, false);
}

void MivuProperties::setSongName (const juce::String& name, bool)
{
    setValue<juce::String> (name, SongNamePropertyId, false);
}

juce::String MivuProperties::crcsToText (const std::vector<juce::uint32>& checksums)
{
    juce::StringArray texts;
    for (auto checksum : checksums)
        texts.add (juce::String ((juce::uint64) checksum));
    return texts.joinIntoString (",");
}

std::vector<juce::uint32> MivuProperties::crcsFromText (const juce::String& text)
{
    std::vector<juce::uint32> checksums;
    if (text.isEmpty())
        return checksums;

    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});

    for (const auto& piece : pieces)
    {
        // Like the C library's decimal reading, reduced modulo 2^32, so
        // every value the list writer stores reads back unchanged.
        auto p = piece.getCharPointer();
        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        juce::uint32 value = 0;
        while (juce::CharacterFunctions::isDigit (*p))
            value = value * 10u + (juce::uint32) (p.getAndAdvance() - '0');

        checksums.push_back (negative ? 0u - value : value);
    }

    return checksums;
}

void MivuProperties::setPresetCrcs (const std::vector<juce::uint32>& checksums)
{
    setValue<juce::String> (crcsToText (checksums), PresetCrcsPropertyId, false);
}

std::vector<juce::uint32> MivuProperties::getPresetCrcs() const
{
    return crcsFromText (readValue<juce::String> (valueTree, PresetCrcsPropertyId));
}

void MivuProperties::setProgressMessage (const juce::String& message)
{
    const ScopedOnlyNotifyOnChange scope (*this, false);
    setValue<juce::String> (message, ProgressMessageId, false);
}

void MivuProperties::queueProgressMessage (const juce::String& message, bool notifySelf)
{
    const ScopedOnlyNotifyOnChange scope (*this, false);
    setValue<juce::String> (message, QueueProgressMessageId, notifySelf);
}

//==============================================================================
juce::ValueTree MivuProperties::findModeChild (const juce::Identifier& type, const juce::Identifier& modeProperty,
                                               MivuMode::ModeId mode) const
{
    const auto name = MivuMode::getModeName (mode);

    return ValueTreeHelpers::findChild (valueTree, [&] (juce::ValueTree child)
    {
        return child.hasType (type) && child.getProperty (modeProperty).toString() == name;
    });
}

juce::ValueTree getLoopData (MivuMode::ModeId mode, juce::ValueTree tree)
{
    const auto name = MivuMode::getModeName (mode);

    return ValueTreeHelpers::findChild (tree, [&name] (juce::ValueTree child)
    {
        return child.hasType (MivuLoopData::LoopDataId)
               && child.getProperty (MivuProperties::LoopDataModePropertyId).toString() == name;
    });
}

void MivuProperties::setTuning (MivuMode::ModeId mode, juce::String tuning, bool)
{
    if (auto child = findModeChild (ModeTuningId, TuningModePropertyId, mode); child.isValid())
        setOtherValue<juce::String> (tuning, child, TuningPropertyId, false);
}

void MivuProperties::setPresetName (MivuMode::ModeId mode, juce::String name)
{
    if (auto child = findModeChild (ModePresetNameId, PresetNameModePropertyId, mode); child.isValid())
        setOtherValue<juce::String> (name, child, PresetNamePropertyId, false);
}

juce::String MivuProperties::getPresetName (MivuMode::ModeId mode) const
{
    return findModeChild (ModePresetNameId, PresetNameModePropertyId, mode).getProperty (PresetNamePropertyId).toString();
}

void MivuProperties::setBezierCurves (MivuMode::ModeId mode, juce::String data)
{
    if (auto child = findModeChild (BezierCurvesId, BezierCurvesModePropertyId, mode); child.isValid())
        setOtherValue<juce::String> (data, child, BezierCurvesDataPropertyId, false);
}

void MivuProperties::setGestureCurveAssignments (MivuMode::ModeId mode, juce::String data)
{
    if (auto child = findModeChild (GestureCurveAssignmentsId, GestureCurveAssignmentsModePropertyId, mode); child.isValid())
        setOtherValue<juce::String> (data, child, GestureCurveAssignmentsDataPropertyId, false);
}

void MivuProperties::setEventCurveAssignments (MivuMode::ModeId mode, juce::String data)
{
    if (auto child = findModeChild (EventCurveAssignmentsId, EventCurveAssignmentsModePropertyId, mode); child.isValid())
        setOtherValue<juce::String> (data, child, EventCurveAssignmentsDataPropertyId, false);
}

void MivuProperties::setQuantize (MivuMode::ModeId mode, MivuQuantize::ml_quantizer_mode quantize, bool)
{
    if (auto child = findModeChild (ModeSettingsId, ModeSettingsModePropertyId, mode); child.isValid())
        child.setProperty (ModeSettingsQuantizePropertyId, (int) quantize, nullptr);
}

void MivuProperties::setVolume (MivuMode::ModeId mode, juce::uint8 volume)
{
    if (auto child = findModeChild (ModeSettingsId, ModeSettingsModePropertyId, mode); child.isValid())
        child.setProperty (ModeSettingsVolumePropertyId, (int) volume, nullptr);
}

void MivuProperties::replaceListChildren (const juce::Identifier& listType, const juce::Identifier& modeProperty,
                                          const juce::Identifier& childType, const juce::Identifier& dataProperty,
                                          MivuMode::ModeId mode, const std::vector<juce::String>& data)
{
    auto list = findModeChild (listType, modeProperty, mode);
    if (! list.isValid())
        return;

    for (int i = list.getNumChildren(); --i >= 0;)
        list.removeChild (i, nullptr);

    for (const auto& text : data)
    {
        juce::ValueTree child (childType);
        child.setProperty (dataProperty, text, nullptr);
        list.appendChild (child, nullptr);
    }

    static const juce::Identifier* const modifierTriggers[] = { &TriggerSendDrumsModifiersPropertyId, &TriggerSendBassModifiersPropertyId,
                                                                &TriggerSendChordsModifiersPropertyId, &TriggerSendLeadModifiersPropertyId };
    static const juce::Identifier* const seekerTriggers[] = { &TriggerSendDrumsSeekersPropertyId, &TriggerSendBassSeekersPropertyId,
                                                              &TriggerSendChordsSeekersPropertyId, &TriggerSendLeadSeekersPropertyId };

    if (mode >= MivuMode::drums && mode <= MivuMode::lead)
        toggleValue (*(listType == ModifiersId ? modifierTriggers : seekerTriggers)[mode], false);
}

void MivuProperties::setModifiers (MivuMode::ModeId mode, std::vector<juce::String> data, bool)
{
    replaceListChildren (ModifiersId, ModifiersModePropertyId, ModifierChildId, ModifierChildDataPropertyId, mode, data);
}

void MivuProperties::setSeekers (MivuMode::ModeId mode, std::vector<juce::String> data, bool)
{
    replaceListChildren (SeekersId, SeekersModePropertyId, SeekerChildId, SeekerChildDataPropertyId, mode, data);
}

std::vector<juce::String> MivuProperties::getListData (const juce::Identifier& listType, const juce::Identifier& modeProperty,
                                                       const juce::Identifier& dataProperty, MivuMode::ModeId mode) const
{
    return listTexts (findModeChild (listType, modeProperty, mode), dataProperty);
}

std::vector<juce::String> MivuProperties::getRawModifierList (MivuMode::ModeId mode) const
{
    return getListData (ModifiersId, ModifiersModePropertyId, ModifierChildDataPropertyId, mode);
}

std::vector<juce::String> MivuProperties::getRawSeekerList (MivuMode::ModeId mode) const
{
    return getListData (SeekersId, SeekersModePropertyId, SeekerChildDataPropertyId, mode);
}

//==============================================================================
void MivuProperties::writeUpdateCommand (int part)
{
    // Announced even when unchanged: every call makes the engine push the part.
    const ScopedOnlyNotifyOnChange scope (*this, false);
    setValue<int> (part, UpdateCommandPropertyId, false);
}

void MivuProperties::setPatch (const juce::ValueTree& patch)
{
    int slot = MivuMode::noMode;

    if (patch.hasType (MivuKitPatch::KitPatchId))
    {
        MivuKitPatch source;
        source.wrap (patch);
        kitPatch.copyProperties (source, true);
        writeUpdateCommand (0);
        slot = MivuMode::drums;
    }
    else if (patch.hasType (MivuSynthPatch::SynthPatchId))
    {
        MivuSynthPatch source;
        source.wrap (patch);
        const auto mode = MivuMode::getModeId (MivuSynthPatch::getMode (patch));

        if (auto* live = getSynthPatch (mode))
            live->copyProperties (source, true);

        if (mode != MivuMode::noMode)
            writeUpdateCommand (mode);

        slot = mode;
    }
    else if (patch.hasType (MivuMixerPatch::MixerPatchId))
    {
        {
            const ScopedOnlyNotifyOnChange scope (mixerPatch, false);

            for (const auto& id : MivuMixerPatch::getParameterIds())
                mixerPatch.setValue<int> ((int) lowByte (patch, id), id, true);
        }

        writeUpdateCommand (4);

        // The mix has no slot of its own in the checksum list nor a preset
        // name: recording it at slot 0 would overwrite the Drums entries.
        return;
    }
    else
    {
        // Not a patch: nothing to copy, and nothing to name or record.
        return;
    }

    // Preset name. A preset holds its patch in its "SoundPreset", so the
    // grandparent is the preset and carries its name; a song part's
    // grandparent is the song's "Mode", whose "name" is the part's name, so
    // there the preset's name is the one on the "SoundPreset" itself.
    const auto parent = patch.getParent();
    const auto grandparent = parent.getParent();

    if (grandparent.isValid())
    {
        if (grandparent.hasType (songModeChildType()))
        {
            if (parent.hasProperty (PresetNamePropertyId))
                setPresetName ((MivuMode::ModeId) slot, parent.getProperty (PresetNamePropertyId).toString());
        }
        else if (grandparent.hasProperty (PresetNamePropertyId))
        {
            setPresetName ((MivuMode::ModeId) slot, grandparent.getProperty (PresetNamePropertyId).toString());
        }
    }

    // Checksum, only into an entry the list has.
    auto checksums = getPresetCrcs();
    if (slot >= 0 && (size_t) slot < checksums.size())
    {
        checksums[(size_t) slot] = PatchChecksum::ofTree (patch);
        setPresetCrcs (checksums);
    }
}

//==============================================================================
void MivuProperties::appendBounded (juce::StringArray& list, const juce::String& message)
{
    list.add (message);

    if (list.size() > maxCommsErrors)
        list.removeRange (0, list.size() - maxCommsErrors);
}

void MivuProperties::postReportToggle (const juce::Identifier& trigger, bool notifySelf)
{
    ValueTreeHelpers::callOnMessageThread ([this, token = aliveFlag.getToken(), trigger, notifySelf]
    {
        if (WrapperAliveFlag::isAlive (token))
            toggleValue (trigger, notifySelf);
    });
}

void MivuProperties::reportCommsError (juce::String message, bool notifySelf)
{
    {
        const juce::ScopedLock lock (commsErrorsCS);
        appendBounded (commsErrors, message);
    }

    postReportToggle (ReportCommsErrorPropertyId, notifySelf);
}

void MivuProperties::reportCriticalCommsError (juce::String message, bool notifySelf)
{
    {
        const juce::ScopedLock lock (criticalCommsErrorsCS);
        appendBounded (criticalCommsErrors, message);
    }

    postReportToggle (ReportCriticalCommsErrorPropertyId, notifySelf);
}

juce::StringArray MivuProperties::getCommsErrors()
{
    const juce::ScopedLock lock (commsErrorsCS);
    return commsErrors;
}

juce::StringArray MivuProperties::getCriticalCommsErrors()
{
    const juce::ScopedLock lock (criticalCommsErrorsCS);
    return criticalCommsErrors;
}

//==============================================================================
void MivuProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto type = tree.getType();

    if (type == ModeTuningId)
    {
        if (id == TuningPropertyId && onTuningChange)
            onTuningChange (modeOf (tree, TuningModePropertyId), tree.getProperty (TuningPropertyId).toString());
        return;
    }

    if (type == ModePresetNameId)
    {
        if (id == PresetNamePropertyId && onPresetNameChange)
            onPresetNameChange (modeOf (tree, PresetNameModePropertyId), tree.getProperty (PresetNamePropertyId).toString());
        return;
    }

    if (type == ModeSettingsId)
    {
        if (id == ModeSettingsQuantizePropertyId && onQuantizeChange)
            onQuantizeChange (modeOf (tree, ModeSettingsModePropertyId),
                              (MivuQuantize::ml_quantizer_mode) readValue<int> (tree, id));
        else if (id == ModeSettingsVolumePropertyId && onVolumeChange)
            onVolumeChange (modeOf (tree, ModeSettingsModePropertyId), lowByte (tree, id));
        return;
    }

    if (type == ModifiersId || type == SeekersId || type == PatternsId)
        return;

    auto curveChange = [&] (const juce::Identifier& modeProperty, const juce::Identifier& dataProperty,
                            const std::function<void (MivuMode::ModeId, juce::String)>& callback)
    {
        if (id == dataProperty && callback)
            callback (modeOf (tree, modeProperty), tree.getProperty (dataProperty).toString());
    };

    if (type == BezierCurvesId)
        return curveChange (BezierCurvesModePropertyId, BezierCurvesDataPropertyId, onBezierCurvesChange);

    if (type == GestureCurveAssignmentsId)
        return curveChange (GestureCurveAssignmentsModePropertyId, GestureCurveAssignmentsDataPropertyId,
                            onGestureCurveAssignmentsChange);

    if (type == EventCurveAssignmentsId)
        return curveChange (EventCurveAssignmentsModePropertyId, EventCurveAssignmentsDataPropertyId,
                            onEventCurveAssignmentsChange);

    // Patches, user parameters, loop data and list entries report through
    // their own wrappers.
    if (tree != valueTree)
        return;

    dispatchRootProperty (id);
}

bool MivuProperties::dispatchRootProperty (const juce::Identifier& id)
{
    using Handler = void (*) (MivuProperties&, const juce::Identifier&);

    struct Entry
    {
        const juce::Identifier* id;
        Handler handler;
    };

    // Each handler checks its callback before reading anything.
#define MIVU_TRIGGER(Callback) [] (MivuProperties& p, const juce::Identifier&) { dispatchTrigger (p.Callback); }
#define MIVU_VALUE(Callback, expression)                          \
    [] (MivuProperties& p, const juce::Identifier& property)    \
    {                                                             \
        if (p.Callback)                                           \
        {                                                         \
            [[maybe_unused]] const auto& tree = p.valueTree;      \
            p.Callback (expression);                              \
        }                                                         \
    }


#define MIVU_LIST(Callback, listType, modeProperty, mode, build)                   \
    [] (MivuProperties& p, const juce::Identifier&)                                \
    {                                                                              \
        if (! p.Callback)                                                          \
            return;                                                                \
        const auto list = p.findModeChild (listType, modeProperty, mode);         \
        if (list.isValid())                                                        \
            p.Callback (build);                                                    \
    }
#define MIVU_MODIFIERS(Callback, mode) \
    MIVU_LIST (Callback, ModifiersId, ModifiersModePropertyId, mode, listTexts (list, ModifierChildDataPropertyId))
#define MIVU_SEEKERS(Callback, mode) \
    MIVU_LIST (Callback, SeekersId, SeekersModePropertyId, mode, listTexts (list, SeekerChildDataPropertyId))
#define MIVU_PATTERNS(Callback, mode) \
    MIVU_LIST (Callback, PatternsId, PatternsModePropertyId, mode, listPatterns (list))
#define MIVU_LOOPS(Callback, mode)                                                 \
    [] (MivuProperties& p, const juce::Identifier&)                                \
    {                                                                              \
        const auto callback = p.Callback;                                          \
        if (callback && getLoopData (mode, p.valueTree).isValid())                 \
            callback();                                                            \
    }

    static const Entry entries[] = {
        { &ActiveModePropertyId, MIVU_VALUE (onActiveModeChange, (MivuMode::ModeId) readValue<int> (tree, property)) },
        { &AmpVolumePropertyId, MIVU_VALUE (onAmpVolumeChange, lowByte (tree, property)) },
        { &AnyEventsInLooperPropertyId, MIVU_VALUE (onAnyEventsInLooperChange, readValue<bool> (tree, property)) },
        { &AutoPowerDownPropertyId, MIVU_VALUE (onAutoPowerDownChange, readValue<int> (tree, property) != 0) },
        { &BatteryChargePercentPropertyId, MIVU_VALUE (onBatteryChargePercentChange, lowByte (tree, property)) },
        { &ConnectionStatusPropertyId, MIVU_VALUE (onConnectionStatusChange, (ConnectionStatus) readValue<int> (tree, property)) },
        { &DeviceUiLockPropertyId, MIVU_VALUE (onDeviceUiLockChange, readValue<bool> (tree, property)) },
        { &TriggerDfuModePropertyId, MIVU_TRIGGER (onDfuMode) },
        { &TriggerEraseActiveLoopPropertyId, MIVU_TRIGGER (onEraseActiveLoop) },
        { &TriggerEraseSongPropertyId, MIVU_TRIGGER (onEraseSong) },
        { &FirmwareVersionId, MIVU_VALUE (onFirmwareVersionChange, readValue<juce::String> (tree, property)) },
        { &HardwareSerialNumberId, MIVU_VALUE (onHardwareSerialNumberChange, readValue<juce::String> (tree, property)) },
        { &TriggerIncModifierVersionPropertyId, MIVU_TRIGGER (onIncModifierVersion) },
        { &TriggerIncSeekerVersionPropertyId, MIVU_TRIGGER (onIncSeekerVersion) },
        { &TriggerLoadPresetCompletePropertyId, MIVU_TRIGGER (onLoadPresetComplete) },
        { &TriggerLoadSongCompletePropertyId, MIVU_TRIGGER (onLoadSongComplete) },
        { &MetronomeModePropertyId, MIVU_VALUE (onMetronomeModeChange, (e_metronome_mode) readValue<int> (tree, property)) },
        { &MidiModePropertyId, MIVU_VALUE (onMidiModeChange, (MidiMode) readValue<int> (tree, property)) },
        { &MobileMidiModePropertyId, MIVU_VALUE (onMobileMidiModeChange, readValue<bool> (tree, property)) },
        { &VibrationPropertyId, MIVU_VALUE (onVibrationChange, readValue<bool> (tree, property)) },
        { &PitchBendRangePropertyId, MIVU_VALUE (onPitchBendRangeChange, lowByte (tree, property)) },
        { &PresetCrcsPropertyId, MIVU_VALUE (onPresetCrcsChange, p.getPresetCrcs()) },
        { &TriggerPresetPullCompletePropertyId, MIVU_TRIGGER (onPresetPullComplete) },
        { &QueueProgressMessageId, MIVU_VALUE (onQueueProgressMessage, readValue<juce::String> (tree, property)) },
        { &ProgressMessageId, MIVU_VALUE (onProgressMessageChange, readValue<juce::String> (tree, property)) },
        { &QueueLoadSongCompletePropertyId, MIVU_TRIGGER (onQueueLoadSongComplete) },
        { &QueueLoadPresetCompletePropertyId, MIVU_TRIGGER (onQueueLoadPresetComplete) },
        { &QueuePullPresetCompletePropertyId, MIVU_TRIGGER (onQueuePullPresetComplete) },
        { &QueuePullSongCompletePropertyId, MIVU_TRIGGER (onQueueSongPullComplete) },
        { &TriggerReloadSynthPartPropertyId, MIVU_TRIGGER (onReloadSynthPart) },
        { &ReportCommsErrorPropertyId, MIVU_TRIGGER (onReportCommsError) },
        { &ReportCriticalCommsErrorPropertyId, MIVU_TRIGGER (onReportCriticalCommsError) },
        { &RequestAmpVolumePropertyId, MIVU_TRIGGER (onRequestAmpVolume) },
        { &RequestAnyEventsInLooperId, MIVU_TRIGGER (onRequestAnyEventsInLooper) },
        { &RequestBatteryChargePercentPropertyId, MIVU_TRIGGER (onRequestBatteryChargePercent) },
        { &RequestLooperCrcsPropertyId, MIVU_TRIGGER (onRequestLooperCrcs) },
        { &RequestPresetCrcsId, MIVU_TRIGGER (onRequestPresetCrcs) },
        { &RequestBassPresetDataPropertyId, MIVU_TRIGGER (onRequestBassPresetData) },
        { &RequestChordsPresetDataPropertyId, MIVU_TRIGGER (onRequestChordsPresetData) },
        { &RequestDrumsPresetDataPropertyId, MIVU_TRIGGER (onRequestDrumsPresetData) },
        { &RequestLeadPresetDataPropertyId, MIVU_TRIGGER (onRequestLeadPresetData) },
        { &RequestSongDataPropertyId, MIVU_TRIGGER (onRequestSongData) },
        { &RequestTransportStatePropertyId, MIVU_TRIGGER (onRequestTransportState) },
        { &TriggerRestartPropertyId, MIVU_TRIGGER (onRestart) },
        { &RootNotePropertyId, MIVU_VALUE (onRootNoteChange, (juce::int8) lowByte (tree, property)) },
        { &TriggerSaveCompletePropertyId, MIVU_TRIGGER (onSaveComplete) },
        { &ScalePropertyId, MIVU_VALUE (onScaleChange, (juce::int8) lowByte (tree, property)) },
        { &SendUserConfigPropertyId, MIVU_TRIGGER (onSendUserConfig) },
        { &SongNamePropertyId, MIVU_VALUE (onSongNameChange, readValue<juce::String> (tree, property)) },
        { &SongModifiedPropertyId, MIVU_VALUE (onSongModifiedChange, readValue<bool> (tree, property)) },
        { &TriggerSongPullCompletePropertyId, MIVU_TRIGGER (onSongPullComplete) },
        { &SpeakerEnablePropertyId, MIVU_VALUE (onSpeakerEnableChange, readValue<bool> (tree, property)) },
        { &TempoPropertyId, MIVU_VALUE (onTempoChange, readValue<float> (tree, property)) },
        { &TransportCommandPropertyId, MIVU_VALUE (onTransportCommandChange, lowByte (tree, property)) },
        { &TransportStatePropertyId, MIVU_VALUE (onTransportStateChange, lowByte (tree, property)) },
        { &TriggerSendBassLoopsPropertyId, MIVU_LOOPS (onSendBassLoops, MivuMode::bass) },
        { &TriggerSendChordsLoopsPropertyId, MIVU_LOOPS (onSendChordsLoops, MivuMode::chords) },
        { &TriggerSendDrumsLoopsPropertyId, MIVU_LOOPS (onSendDrumsLoops, MivuMode::drums) },
        { &TriggerSendLeadLoopsPropertyId, MIVU_LOOPS (onSendLeadLoops, MivuMode::lead) },
        { &TriggerSendBassModifiersPropertyId, MIVU_MODIFIERS (onSendBassModifiers, MivuMode::bass) },
        { &TriggerSendChordsModifiersPropertyId, MIVU_MODIFIERS (onSendChordsModifiers, MivuMode::chords) },
        { &TriggerSendDrumsModifiersPropertyId, MIVU_MODIFIERS (onSendDrumsModifiers, MivuMode::drums) },
        { &TriggerSendLeadModifiersPropertyId, MIVU_MODIFIERS (onSendLeadModifiers, MivuMode::lead) },
        { &TriggerSendBassSeekersPropertyId, MIVU_SEEKERS (onSendBassSeekers, MivuMode::bass) },
        { &TriggerSendChordsSeekersPropertyId, MIVU_SEEKERS (onSendChordsSeekers, MivuMode::chords) },
        { &TriggerSendDrumsSeekersPropertyId, MIVU_SEEKERS (onSendDrumsSeekers, MivuMode::drums) },
        { &TriggerSendLeadSeekersPropertyId, MIVU_SEEKERS (onSendLeadSeekers, MivuMode::lead) },
        { &TriggerSendBassPatternsPropertyId, MIVU_PATTERNS (onSendBassPatterns, MivuMode::bass) },
        { &TriggerSendChordsPatternsPropertyId, MIVU_PATTERNS (onSendChordsPatterns, MivuMode::chords) },
        { &TriggerSendDrumsPatternsPropertyId, MIVU_PATTERNS (onSendDrumsPatterns, MivuMode::drums) },
        { &TriggerSendLeadPatternsPropertyId, MIVU_PATTERNS (onSendLeadPatterns, MivuMode::lead) },
        { &UpdateCommandPropertyId, MIVU_VALUE (onUpdateCommand, lowByte (tree, property)) },
        { &TriggerStartDeviceDetectionPropertyId, MIVU_TRIGGER (onStartDeviceDetection) },
    };

#undef MIVU_TRIGGER
#undef MIVU_VALUE
#undef MIVU_LIST
#undef MIVU_MODIFIERS
#undef MIVU_SEEKERS
#undef MIVU_PATTERNS
#undef MIVU_LOOPS

    for (const auto& entry : entries)
    {
        if (*entry.id == id)
        {
            entry.handler (*this, id);
            return true;
        }
    }

    return false;
}
