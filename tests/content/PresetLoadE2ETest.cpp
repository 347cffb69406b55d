#include "content/BezierCurvesEntry.h"
#include "content/ContentUuids.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/PresetLibraryInterface.h"
#include "content/SeekerEntry.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuSynthPatch.h"
#include "tests/support/ContentUploadPeerFixture.h"
#include "tests/support/LogCapture.h"

using namespace contenttest;

namespace
{
    juce::ValueTree modifier (const juce::String& modifierUuid, const juce::String& data)
    {
        auto entry = ModifierEntry::create();
        entry.setProperty (ModifierEntry::ModifierUuidPropertyId, modifierUuid, nullptr);
        entry.setProperty (ModifierEntry::ModifierDataPropertyId, data, nullptr);
        return entry;
    }
}

// The application's engine finds the device itself; a preset tile loads a
// preset through the tree and waits for the engine's completion.
class PresetLoadE2E : public ContentPeerFixture
{
protected:
    PresetLoadE2E() { viaDetection = true; }

    void SetUp() override
    {
        ContentPeerFixture::SetUp();
        runtime.init (runtimeRoot, true);
        tile.init ({}, runtimeRoot);
    }

    juce::ValueTree bassPreset()
    {
        juce::ValueTree preset ("PresetEntry");
        preset.setProperty ("name", "Deep Bass", nullptr);

        MivuSynthPatch synth;
        synth.init ({}, true);
        synth.getValueTree().setProperty (MivuSynthPatch::ModePropertyId, "Bass", nullptr);
        juce::ValueTree sound ("SoundPreset");
        sound.appendChild (synth.getValueTree(), nullptr);
        preset.appendChild (sound, nullptr);

        auto modifiers = ModifierList::create();
        modifiers.appendChild (modifier (ChordModifierUuid, b64 (active[0])), nullptr);
        modifiers.appendChild (modifier (NoneModifierUuid, b64 (counting (177, 40))), nullptr);
        modifiers.appendChild (modifier (MidiFileProcessorModifierUuid, b64 (active[1])), nullptr);
        preset.appendChild (modifiers, nullptr);

        auto seekers = SeekerList::create();
        auto seeker = SeekerEntry::create();
        seeker.setProperty (SeekerEntry::SeekerDataPropertyId, b64 (seekerRecord), nullptr);
        seekers.appendChild (seeker, nullptr);
        preset.appendChild (seekers, nullptr);

        preset.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
        preset.appendChild (BezierCurvesEntry::create ("c", b64 (bezier)), nullptr);
        preset.appendChild (GestureCurveAssignmentsEntry::create ("g", b64 (gestures)), nullptr);
        preset.appendChild (EventCurveAssignmentsEntry::create ("e", b64 (events)), nullptr);
        return preset;
    }

    bool quitRequestStands()
    {
        runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
        runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
        return (int) runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId] == 1;
    }

    const std::vector<Bytes> active { counting (177, 11), counting (177, 12) };
    const Bytes seekerRecord = counting (28, 13);
    const Bytes bezier = counting (256, 14);
    const Bytes gestures = counting (47, 15);
    const Bytes events = counting (14, 16);

    RuntimeProperties runtime;
    PresetLibraryInterface tile;
    int completed = 0;
};

TEST_F (PresetLoadE2E, TheDeviceStoresTheActiveRecordsAndCurvesAndBusyEndsOnItsCompletion)
{
    const int part = ContentBlocks::getDevicePartNumber (MivuMode::bass);
    tile.loadPreset (MivuMode::bass, bassPreset(), {}, [this] { ++completed; });
    EXPECT_TRUE (tile.isBusy());
    EXPECT_FALSE (quitRequestStands());

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! tile.isBusy(); }, 20000)) << "no completion from the engine";
    EXPECT_EQ (completed, 1);
    EXPECT_TRUE (quitRequestStands());

    EXPECT_EQ (content.getRecords (TYPE_MODIFIER, part), active);
    EXPECT_EQ (content.getRecords (TYPE_MR_SKR, part), std::vector<Bytes> { seekerRecord });
    EXPECT_EQ (content.getTable (TYPE_BEZIER, part), std::optional<Bytes> (bezier));
    EXPECT_EQ (content.getTable (TYPE_GESTURE_CURVES, part), std::optional<Bytes> (gestures));
    EXPECT_EQ (content.getTable (TYPE_EVENT_CURVES, part), std::optional<Bytes> (events));
    EXPECT_EQ (engine->properties.getPresetName (MivuMode::bass), "Deep Bass");
}

TEST_F (PresetLoadE2E, UnpluggingDuringASecondLoadEndsBusyAndLetsTheApplicationQuit)
{
    tile.loadPreset (MivuMode::bass, bassPreset(), {}, [this] { ++completed; });
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! tile.isBusy(); }, 20000)) << "the first load never completed";
    ASSERT_EQ (completed, 1);
    completed = 0;

    peer.clearReceived();
    // The device stops answering, so the load cannot finish before the unplug
    // however fast the link is.
    peer.setScript ([] (const mivutest::DevicePeer::Received&) -> std::optional<mivutest::DevicePeer::Reply> { return mivutest::DevicePeer::Reply::silence(); });
    tile.loadPreset (MivuMode::bass, bassPreset(), {}, [this] { ++completed; });
    // The lock is the load's first command; the patch and the blocks follow.
    ASSERT_TRUE (waitForLogLine ("set 1/14 [1]", 10000));
    ASSERT_TRUE (tile.isBusy()) << "the load should still be on its way";

    // The engine's dropped completion marker and the lost connection may
    // each end the load; whichever comes first, it ends once.
    peer.unplug();

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! tile.isBusy(); }, 20000));
    EXPECT_EQ (completed, 1);
    EXPECT_TRUE (quitRequestStands());

    // Whatever the engine still reports later finds the tile idle.
    mivutest::pumpFor (200);
    EXPECT_EQ (completed, 1);
}

TEST_F (PresetLoadE2E, ADeviceThatStopsReadingMidLoadNeverGetsTheCommandsGivenUpOn)
{
    // The device stops reading on the load's first block chunk, before it
    // answers it; the port stays open.
    std::atomic<size_t> hungAt { 0 };
    peer.setScript ([this, &hungAt] (const mivutest::DevicePeer::Received& r) -> std::optional<mivutest::DevicePeer::Reply>
    {
        if (hungAt == 0 && r.type() == 3 && r.group() == 1 && r.id() == 4)
        {
            hungAt = peer.getReceivedCount();
            peer.hang();
            return mivutest::DevicePeer::Reply::silence();
        }
        if (auto reply = content.answer (r.payload))
            return reply;
        return deviceState.answer (r);
    });

    mivutest::LogCapture log;
    tile.loadPreset (MivuMode::bass, bassPreset(), {}, [this] { ++completed; });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hungAt > 0; }, 10000));

    // The application gives up: the load ends without its completion.
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return ! tile.isBusy(); }, 30000));
    EXPECT_TRUE (log.waitFor ("Preset load ended without its completion"));
    const auto beforeResume = peer.getReceivedCount();
    EXPECT_EQ (beforeResume, hungAt.load()) << "a hung device reads nothing";

    // The device reads again and is found again.
    peer.resume();
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
               && countOf (commandLog(), "set 1/14 [0]") > 0;
    }, 30000)) << "not found again";

    // All it received since: the probes and the read-back of the new
    // connection, polls, and its unlock. No lock, chunk, patch or name of
    // the abandoned load.
    const auto received = peer.getReceived();
    for (size_t i = beforeResume; i < received.size(); ++i)
    {
        const auto& r = received[i];
        const bool unlock = r.payload == Bytes { 3, 1, 0, 14, 0 };
        EXPECT_TRUE (r.type() == 2 || unlock) << "frame " << i << ": type " << r.type() << " group " << r.group()
                                              << " id " << r.id();
    }
    EXPECT_EQ (completed, 1);
}
