#include "songs/SongEditBufferManager.h"

#include "content/EditBufferLookup.h"
#include "content/ModifierEntry.h"
#include "content/PresetEntry.h"
#include "content/MusicalNotes.h"
#include "content/SeekerEntry.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeHelpers.h"

#include <cmath>
#include <utility>

namespace
{
    // Holds the buffer between construction and init; nothing keeps it.
    const juce::Identifier editBufferName { "--EditBuffer--" };

    constexpr MivuMode::ModeId melodicModes[] = { MivuMode::bass, MivuMode::chords, MivuMode::lead };

    // Songs and the device know the same three quantisations; anything else
    // is off.
    int toKnownQuantize (int value)
    {
        return value == 1 || value == 2 ? value : 0;
    }

    juce::String scaleNameOf (int deviceScale)
    {
        return (deviceScale & 0xff) == 1 ? "Natural Minor" : "Major";
    }

    int rootNoteOf (int deviceRootNote)
    {
        return (int) (juce::int8) (deviceRootNote & 0xff);
    }

    // The data text of the device's first child of `type` whose `modeProperty`
    // names the mode; empty when there is none.
    juce::String deviceModeText (const juce::ValueTree& device, const juce::Identifier& type,
                                 const juce::Identifier& modeProperty, const juce::Identifier& dataProperty,
                                 const juce::String& modeName)
    {
        const auto child = ValueTreeHelpers::findChild (device, [&] (juce::ValueTree c)
        {
            return c.hasType (type) && c.getProperty (modeProperty).toString() == modeName;
        });
        return ValueTreeWrapper::readValue<juce::String> (child, dataProperty);
    }

    // Each parameter of the device patch, as one byte, into the buffer patch,
    // which carries no callbacks and is left out of the notification.
    template <typename Patch>
    void copyPatchBytes (const Patch& device, Patch& buffer)
    {
        const auto source = device.getValueTree();
        for (const auto& id : Patch::getParameterIds())
            buffer.template setValue<int> ((int) PatchParameterTables::readByte (source, id), id, false);
    }

    // Empties the list, the last entry first, then appends one new entry per
    // text. An unbound list takes nothing.
    void replaceListEntries (juce::ValueTree list, juce::ValueTree (*makeEntry)(), const juce::Identifier& dataProperty,
                             const std::vector<juce::String>& raw)
    {
        for (int i = list.getNumChildren(); --i >= 0;)
            list.removeChild (i, nullptr);

        for (const auto& data : raw)
        {
            auto entry = makeEntry();
            entry.setProperty (dataProperty, data, nullptr);
            list.appendChild (entry, nullptr);
        }
    }

    // One copy callback per parameter on the device patch, each writing into
    // the same parameter of the buffer patch; then the device patch listens.
    template <typename Patch>
    void mirrorPatch (Patch& device, Patch& buffer)
    {
        const auto& ids = Patch::getParameterIds();

        for (std::size_t i = 0; i < ids.size(); ++i)
            device.getParameterCallback (i) = [&buffer, id = ids[i]] (juce::uint8 value)
            {
                buffer.template setValue<int> ((int) value, id, false);
            };

        device.startListening();
    }
}

SongEditBufferManager::SongEditBufferManager()
{
    editBuffer.init (juce::ValueTree (editBufferName), true);
}

SongEditBufferManager::~SongEditBufferManager() = default;

//==============================================================================
void SongEditBufferManager::init (juce::ValueTree, juce::ValueTree root)
{
    runtimeRoot = root;
    editBuffer.init (runtimeRoot, true);

    editBufferInterface.init (runtimeRoot, true);
    editBufferInterface.onLoadMetaDataFromLibrary = [this] { loadMetaDataFromLibrary(); };
    editBufferInterface.onSaveEditBufferToLibrary = [this] { saveEditBufferToLibrary(); };
    editBufferInterface.startListening();

    mivuProperties.wrap (runtimeRoot);
    songLibrary.wrap (runtimeRoot);
    songFacade.init (runtimeRoot);

    setupPerModeDataModelShortcuts();
    songTuningShortcut.wrap (editBuffer.getValueTree().getChildWithName (TuningEntry::TuningId));
    setupEditBufferCallbacks();
    setupMivuPropertiesCallbacks();

    runtimeProperties.wrap (runtimeRoot);
    runtimeProperties.onConnectedDeviceSongNameReceived = [this] (juce::String name) { followConnectedSong (name); };
    runtimeProperties.startListening();

    initFromMivuProperties();

    timerCallback();
    startTimer (1000);
}

template <typename Function>
bool SongEditBufferManager::withShortcuts (MivuMode::ModeId mode, Function&& f)
{
    switch (mode)
    {
        case MivuMode::drums:  f (drumsShortcuts);  return true;
        case MivuMode::bass:   f (bassShortcuts);   return true;
        case MivuMode::chords: f (chordsShortcuts); return true;
        case MivuMode::lead:   f (leadShortcuts);   return true;
        default:               return false;
    }
}

void SongEditBufferManager::setupPerModeDataModelShortcuts()
{
    for (auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        const auto name = MivuMode::getModeName (mode);

        withShortcuts (mode, [this, &name] (auto& s)
        {
            s.patch.wrap (editBuffer.getSoundPresetContents (name));
            s.tuning.wrap (editBuffer.getTuningEntry (name));
            s.curves.wrap (editBuffer.getBezierCurves (name));
            s.gestureCurves.wrap (editBuffer.getGestureCurveAssignments (name));
            s.eventCurves.wrap (editBuffer.getEventCurveAssignments (name));
            s.modifiers.wrap (editBuffer.getModifierList (name));
            s.seekers.wrap (editBuffer.getSeekerList (name));
            s.loopData.wrap (editBuffer.getLoopData (name));
        });
    }
}

//==============================================================================
bool SongEditBufferManager::isModified()
{
    const auto buffer = editBuffer.getValueTree();
    if (! buffer.isValid())
        return true;

    const auto match = findLibrarySong (ValueTreeWrapper::readValue<juce::String> (buffer, SongEntry::NamePropertyId));
    if (! match.isValid() || ! match.hasType (SongEntry::SongId))
        return true;

    SongEntry librarySong;
    librarySong.wrap (match);

    // Stored as doubles, shown and sent as floats: only a difference a float
    // keeps counts.
    const auto bufferTempo = (float) ValueTreeWrapper::readValue<double> (buffer, SongEntry::TempoPropertyId);
    const auto libraryTempo = (float) ValueTreeWrapper::readValue<double> (match, SongEntry::TempoPropertyId);
    if (std::isnan (bufferTempo) || std::isnan (libraryTempo) || bufferTempo != libraryTempo)
        return true;

    return ! SongEntry::compareSongModeData (editBuffer, librarySong, runtimeRoot, SongEntry::CompareOptions (1));
}

juce::ValueTree SongEditBufferManager::getEditBufferVT (juce::ValueTree tree)
{
    // One lookup for both layers: the preset load finds the buffer the same way.
    return findEditBufferSong (tree);
}

void SongEditBufferManager::timerCallback()
{
    editBufferInterface.setValue<bool> (isModified(), SongEditBufferInterface::EditBufferModifiedPropertyId, false);
}

juce::ValueTree SongEditBufferManager::findLibrarySong (const juce::String& name) const
{
    librarySongCache.follow (songLibrary.getValueTree());

    if (librarySongCache.valid && librarySongCache.name == name)
        return librarySongCache.song;

    const auto found = ValueTreeHelpers::findChild (songLibrary.getValueTree(), [&name] (juce::ValueTree child)
    {
        return ValueTreeWrapper::readValue<juce::String> (child, SongEntry::NamePropertyId) == name;
    });

    librarySongCache.name = name;
    librarySongCache.song = found;
    librarySongCache.valid = true;
    return found;
}

void SongEditBufferManager::LibrarySongCache::follow (const juce::ValueTree& tree)
{
    if (tree == library)
        return;

    library.removeListener (this);
    library = tree;
    library.addListener (this);
    valid = false;
}

void SongEditBufferManager::LibrarySongCache::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == library)
        valid = false;
}

void SongEditBufferManager::LibrarySongCache::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == library)
        valid = false;
}

void SongEditBufferManager::LibrarySongCache::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent == library)
        valid = false;
}

void SongEditBufferManager::LibrarySongCache::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == SongEntry::NamePropertyId && tree.getParent() == library)
        valid = false;
}

void SongEditBufferManager::followConnectedSong (const juce::String& reportedName)
{
    const bool valid = reportedName != MivuRuntimeProperties::NoValidSongName;
    const auto name = valid ? reportedName : SongEntry::DefaultSongName;

    connectedSongName = name;
    connectedSongNameDue = true;

    // Our own name callback stays out: it would send the name to the device.
    editBuffer.setValue<juce::String> (name, SongEntry::NamePropertyId, false);
    auto librarySong = valid ? findLibrarySong (name) : juce::ValueTree();
    if (! librarySong.hasType (SongEntry::SongId))
        librarySong = {};
    SongLibrary::copyDescriptiveMetaData (librarySong, editBuffer.getValueTree());

    // At once, not at the next tick: a quit right after connecting asks only
    // when there is something to save.
    timerCallback();
}

//==============================================================================
void SongEditBufferManager::initFromMivuProperties()
{
    const auto device = mivuProperties.getValueTree();

    editBuffer.setName (ValueTreeWrapper::readValue<juce::String> (device, MivuProperties::SongNamePropertyId));
    editBuffer.setValue<float> ((float) ValueTreeWrapper::readValue<double> (device, MivuProperties::TempoPropertyId),
                                SongEntry::TempoPropertyId, true);
    songTuningShortcut.setRootNote (rootNoteOf (ValueTreeWrapper::readValue<int> (device, MivuProperties::RootNotePropertyId)));
    songTuningShortcut.setName (scaleNameOf (ValueTreeWrapper::readValue<int> (device, MivuProperties::ScalePropertyId)));

    for (const auto& entry : MivuMode::modeData)
        if (entry.id != MivuMode::mixer)
            initModeFromMivuProperties (entry.id);
}

void SongEditBufferManager::initModeFromMivuProperties (MivuMode::ModeId mode)
{
    const auto name = MivuMode::getModeName (mode);
    const auto device = mivuProperties.getValueTree();

    editBuffer.setPresetName (name, mivuProperties.getPresetName (mode));

    withShortcuts (mode, [&] (auto& s)
    {
        if constexpr (std::is_same_v<std::decay_t<decltype (s.patch)>, MivuKitPatch>)
        {
            auto& deviceKit = mivuProperties.kitPatch;
            for (std::size_t i = 0; i < deviceKit.drumPatches.size(); ++i)
                copyPatchBytes (deviceKit.drumPatches[i], s.patch.drumPatches[i]);
            for (std::size_t i = 0; i < deviceKit.cymbalPatches.size(); ++i)
                copyPatchBytes (deviceKit.cymbalPatches[i], s.patch.cymbalPatches[i]);
            copyPatchBytes (deviceKit.shakerPatch, s.patch.shakerPatch);
        }
        else
        {
            if (auto* devicePatch = mivuProperties.getSynthPatch (mode))
                copyPatchBytes (*devicePatch, s.patch);
        }

        s.curves.setBezierCurvesData (deviceModeText (device, MivuProperties::BezierCurvesId,
                                                      MivuProperties::BezierCurvesModePropertyId,
                                                      MivuProperties::BezierCurvesDataPropertyId, name));
        s.gestureCurves.setGestureCurveAssignmentsData (deviceModeText (device, MivuProperties::GestureCurveAssignmentsId,
                                                                        MivuProperties::GestureCurveAssignmentsModePropertyId,
                                                                        MivuProperties::GestureCurveAssignmentsDataPropertyId, name));
        s.eventCurves.setEventCurveAssignmentsData (deviceModeText (device, MivuProperties::EventCurveAssignmentsId,
                                                                    MivuProperties::EventCurveAssignmentsModePropertyId,
                                                                    MivuProperties::EventCurveAssignmentsDataPropertyId, name));

        // Notify-self off: the start-up copy must not ask for a synth reload.
        s.tuning.setMidiNotes (deviceModeText (device, MivuProperties::ModeTuningId, MivuProperties::TuningModePropertyId,
                                               MivuProperties::TuningPropertyId, name),
                               false);

        addModifierList (s.modifiers, mivuProperties.getRawModifierList (mode));
        addSeekerList (s.seekers, mivuProperties.getRawSeekerList (mode));

        if (auto* deviceLoop = mivuProperties.getLoopDataMember (mode))
        {
            const auto source = deviceLoop->getValueTree();
            for (const auto* id : { &MivuLoopData::WriteIndexPropertyId, &MivuLoopData::RecordStartTimePropertyId,
                                    &MivuLoopData::RecordStopTimePropertyId, &MivuLoopData::LastEventTimePropertyId })
                s.loopData.template setValue<int> (ValueTreeWrapper::readValue<int> (source, *id), *id, false);

            s.loopData.template setValue<int> (ValueTreeWrapper::readValue<int> (source, MivuLoopData::NBarsPropertyId) & 0xffff,
                                               MivuLoopData::NBarsPropertyId, false);
            s.loopData.setEventData (ValueTreeWrapper::readValue<juce::String> (source, MivuLoopData::EventDataPropertyId));
            s.loopData.setEventDataCrc (deviceLoop->getEventDataCrc());
        }
    });
}

void SongEditBufferManager::addModifierList (ModifierList& list, const std::vector<juce::String>& raw)
{
    replaceListEntries (list.getValueTree(), ModifierEntry::create, ModifierEntry::ModifierDataPropertyId, raw);
}

void SongEditBufferManager::addSeekerList (SeekerList& list, const std::vector<juce::String>& raw)
{
    replaceListEntries (list.getValueTree(), SeekerEntry::create, SeekerEntry::SeekerDataPropertyId, raw);
}

//==============================================================================
void SongEditBufferManager::saveEditBufferToLibrary()
{
    const auto name = ValueTreeWrapper::readValue<juce::String> (editBuffer.getValueTree(), SongEntry::NamePropertyId);
    const auto match = findLibrarySong (name);

    if (match.isValid() && ! SongEntry::isReadOnly (match))
    {
        SongLibrary::updateSong (editBuffer.getValueTree(), match);
        return;
    }

    auto base = name.isEmpty() ? SongEntry::DefaultSongName : name;

    // The name becomes the song's file name: a device name such as "AC/DC"
    // could never be written and the song would be lost at the next start.
    if (! SafeFileOperations::isPlainFileName (base))
        base = SafeFileOperations::toPlainFileName (base, SongEntry::DefaultSongName);

    // The name as the library keeps it (a longer one from the device cut to
    // fit, then made free); the buffer takes it, and the device with it, so
    // the saved song is the device's song.
    const auto newName = songLibrary.getNextAvailableSongName (base);
    if (newName.isEmpty())
        return;

    editBuffer.setName (newName);

    if (editBuffer.isWrapping())
        songLibrary.getValueTree().appendChild (editBuffer.getValueTree().createCopy(), nullptr);

    loadMetaDataFromLibrary();
}

void SongEditBufferManager::loadMetaDataFromLibrary()
{
    const auto match = findLibrarySong (ValueTreeWrapper::readValue<juce::String> (editBuffer.getValueTree(),
                                                                                  SongEntry::NamePropertyId));
    if (match.hasType (SongEntry::SongId))
        SongLibrary::updateMetaData (match, editBuffer.getValueTree());
}

//==============================================================================
void SongEditBufferManager::setupEditBufferCallbacks()
{
    editBuffer.onNameChange = [this] (juce::String name)
    {
        mivuProperties.setSongName (name);
    };

    editBuffer.onTempoChange = [this] (float tempo)
    {
        mivuProperties.setValue<float> (tempo, MivuProperties::TempoPropertyId, false);
    };

    // The one write that notifies the writer too: the device side converts
    // the value and brings it back (see the quantize mirror below).
    editBuffer.onModeQuantizeChange = [this] (juce::String modeName, MivuQuantize::QuantizeType type)
    {
        mivuProperties.setQuantize (MivuMode::getModeId (modeName),
                                    (MivuQuantize::ml_quantizer_mode) toKnownQuantize ((int) type));
    };

    editBuffer.startListening();

    editBufferSongTuning.wrap (editBuffer.getValueTree().getChildWithName (TuningEntry::TuningId));

    editBufferSongTuning.onKeyChange = [this] (juce::String)
    {
        mivuProperties.setValue<int> (MusicalNotes::getNote (editBufferSongTuning.getKey()),
                                      MivuProperties::RootNotePropertyId, false);
    };

    editBufferSongTuning.onNameChange = [this] (juce::String)
    {
        mivuProperties.setValue<int> ((int) editBufferSongTuning.getScaleIndex(), MivuProperties::ScalePropertyId, false);
    };

    editBufferSongTuning.startListening();

    for (auto mode : { MivuMode::bass, MivuMode::chords, MivuMode::drums, MivuMode::lead })
    {
        withShortcuts (mode, [this, mode] (auto& s)
        {
            s.tuning.onTuningChange = [this, mode] (juce::String tuning)
            {
                mivuProperties.setTuning (mode, tuning);
                mivuProperties.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
            };
            s.tuning.startListening();
        });
    }
}

//==============================================================================
void SongEditBufferManager::setupMivuPropertiesCallbacks()
{
    auto& device = mivuProperties;

    device.onSongNameChange = [this] (juce::String name)
    {
        const bool connectedSong = std::exchange (connectedSongNameDue, false) && name == connectedSongName;
        editBuffer.setName (name);
        if (! connectedSong)
            loadMetaDataFromLibrary();
    };

    device.onTempoChange = [this] (float tempo)
    {
        editBuffer.setValue<float> (tempo, SongEntry::TempoPropertyId, true);
    };

    device.onScaleChange = [this] (juce::int8 scale)
    {
        songTuningShortcut.setName (scaleNameOf (scale));
    };

    device.onRootNoteChange = [this] (juce::int8 rootNote)
    {
        songTuningShortcut.setRootNote (rootNote);
    };

    device.onPresetNameChange = [this] (MivuMode::ModeId mode, juce::String name)
    {
        if (mode == MivuMode::noMode)
            return;

        const auto sound = editBuffer.getModeChildVT (MivuMode::getModeName (mode))
                               .getChildWithName (PresetEntry::SoundPresetChildId);
        editBuffer.setOtherValue<juce::String> (name, sound, PresetEntry::NamePropertyId, false);
    };

    device.onQuantizeChange = [this] (MivuMode::ModeId mode, MivuQuantize::ml_quantizer_mode quantize)
    {
        if (mode == MivuMode::noMode)
            return;

        editBuffer.setModeQuantizeType (MivuMode::getModeName (mode),
                                        (MivuQuantize::QuantizeType) toKnownQuantize ((int) quantize));
    };

    device.onBezierCurvesChange = [this] (MivuMode::ModeId mode, juce::String data)
    {
        withShortcuts (mode, [&data] (auto& s) { s.curves.setBezierCurvesData (data); });
    };

    device.onGestureCurveAssignmentsChange = [this] (MivuMode::ModeId mode, juce::String data)
    {
        withShortcuts (mode, [&data] (auto& s) { s.gestureCurves.setGestureCurveAssignmentsData (data); });
    };

    device.onEventCurveAssignmentsChange = [this] (MivuMode::ModeId mode, juce::String data)
    {
        withShortcuts (mode, [&data] (auto& s) { s.eventCurves.setEventCurveAssignmentsData (data); });
    };

    device.onTuningChange = [this] (MivuMode::ModeId mode, juce::String tuning)
    {
        withShortcuts (mode, [mode, &tuning] (auto& s)
        {
            s.tuning.setMidiNotes (tuning, true);

            // A drum tuning has no scale to name.
            if (mode != MivuMode::drums)
                s.tuning.setName (MusicalNotes::getNameFromNotes (tuning));
        });
    };

    auto modifiersOf = [this] (MivuMode::ModeId mode)
    {
        return [this, mode] (std::vector<juce::String> raw)
        {
            withShortcuts (mode, [&raw] (auto& s) { addModifierList (s.modifiers, raw); });
        };
    };

    auto seekersOf = [this] (MivuMode::ModeId mode)
    {
        return [this, mode] (std::vector<juce::String> raw)
        {
            withShortcuts (mode, [&raw] (auto& s) { addSeekerList (s.seekers, raw); });
        };
    };

    device.onSendBassModifiers = modifiersOf (MivuMode::bass);
    device.onSendChordsModifiers = modifiersOf (MivuMode::chords);
    device.onSendDrumsModifiers = modifiersOf (MivuMode::drums);
    device.onSendLeadModifiers = modifiersOf (MivuMode::lead);
    device.onSendBassSeekers = seekersOf (MivuMode::bass);
    device.onSendChordsSeekers = seekersOf (MivuMode::chords);
    device.onSendDrumsSeekers = seekersOf (MivuMode::drums);
    device.onSendLeadSeekers = seekersOf (MivuMode::lead);

    setupLoopDataCallbacks (device.loopData4, drumsShortcuts.loopData);

    for (std::size_t i = 0; i < device.kitPatch.drumPatches.size(); ++i)
        setupDrumKitPatchCallbacks (device.kitPatch.drumPatches[i], drumsShortcuts.patch.drumPatches[i]);

    for (std::size_t i = 0; i < device.kitPatch.cymbalPatches.size(); ++i)
        setupDrumCymbalPatchCallbacks (device.kitPatch.cymbalPatches[i], drumsShortcuts.patch.cymbalPatches[i]);

    mirrorPatch (device.kitPatch.shakerPatch, drumsShortcuts.patch.shakerPatch);

    for (auto mode : melodicModes)
    {
        withShortcuts (mode, [this, mode] (auto& s)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype (s.patch)>, MivuSynthPatch>)
            {
                setupLoopDataCallbacks (*mivuProperties.getLoopDataMember (mode), s.loopData);
                setupSynthPatchCallbacks (*mivuProperties.getSynthPatch (mode), s.patch);
            }
        });
    }

    device.startListening();
}

void SongEditBufferManager::setupLoopDataCallbacks (MivuLoopData& device, MivuLoopData& buffer)
{
    auto copyInt = [&buffer] (const juce::Identifier& id)
    {
        return [&buffer, &id] (juce::uint32 value)
        {
            buffer.setValue<int> ((int) value, id, false);
        };
    };

    device.onWriteIndexChange = copyInt (MivuLoopData::WriteIndexPropertyId);
    device.onRecordStartTimeChange = copyInt (MivuLoopData::RecordStartTimePropertyId);
    device.onRecordStopTimeChange = copyInt (MivuLoopData::RecordStopTimePropertyId);
    device.onLastEventTimeChange = copyInt (MivuLoopData::LastEventTimePropertyId);

    device.onNBarsChange = [&buffer] (juce::uint16 bars)
    {
        buffer.setValue<int> ((int) bars, MivuLoopData::NBarsPropertyId, false);
    };

    device.onEventDataChange = [&buffer] (juce::String events)
    {
        buffer.setEventData (events);
    };

    device.onEventDataCrcChange = [&buffer] (juce::uint32 crc)
    {
        buffer.setEventDataCrc (crc);
    };

    device.startListening();
}

void SongEditBufferManager::setupDrumKitPatchCallbacks (MivuDrumPatch& device, MivuDrumPatch& buffer)
{
    mirrorPatch (device, buffer);
}

void SongEditBufferManager::setupDrumCymbalPatchCallbacks (MivuCymbalPatch& device, MivuCymbalPatch& buffer)
{
    mirrorPatch (device, buffer);
}

void SongEditBufferManager::setupSynthPatchCallbacks (MivuSynthPatch& device, MivuSynthPatch& buffer)
{
    mirrorPatch (device, buffer);
}
