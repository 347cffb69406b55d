#include "tests/songs/EditBufferFixture.h"

#include "content/SeekerList.h"
#include "device/MivuLoopData.h"
#include "device/MivuMixerPatch.h"

namespace
{
    struct LiveCase
    {
        const char* what;
        std::function<void (EditBufferRig&)> before;
        std::function<void (EditBufferRig&)> deviceChange;
        std::function<void (EditBufferRig&)> check;
        // What the recording engine hears, the device change itself included:
        // a loop of echoes would never stop at this.
        int notifications;
    };

    void setDevice (EditBufferRig& f, const char* property, const juce::var& value)
    {
        f.device().setProperty (property, value, nullptr);
    }

    void setDeviceChild (EditBufferRig& f, const char* type, const char* modeProperty, const char* mode,
                         const char* property, const juce::var& value)
    {
        f.deviceChild (type, modeProperty, mode).setProperty (property, value, nullptr);
    }

    juce::String tuningName (EditBufferRig& f, const char* mode)
    {
        return f.bufferModeChild (mode, TuningEntry::TuningId)["name"].toString();
    }

    int quantize (EditBufferRig& f, const char* mode)
    {
        return (int) f.deviceChild ("ModeSettings", "mode", mode)["quantize"];
    }

    const char* const majorNotes = "48, 50, 52, 53, 55, 57, 59, 60";
    const char* const minorPentatonicNotes = "45, 48, 50, 52, 55, 57";
}

TEST (EditBufferLiveMirror, DeviceSongPropertiesReachTheBufferAndEchoesEnd)
{
    const auto nothing = [] (EditBufferRig&) {};

    const LiveCase cases[] = {
        { "scale 1", nothing, [] (EditBufferRig& f) { setDevice (f, "scale", 1); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Natural Minor");
              EXPECT_EQ ((int) f.device()["scale"], 1);
          }, 1 },
        { "scale 257 reads as 1 and goes back as 1", nothing, [] (EditBufferRig& f) { setDevice (f, "scale", 257); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Natural Minor");
              EXPECT_EQ ((int) f.device()["scale"], 1);
          }, 2 },
        { "scale 2 on a major buffer stays", nothing, [] (EditBufferRig& f) { setDevice (f, "scale", 2); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Major");
              EXPECT_EQ ((int) f.device()["scale"], 2);
          }, 1 },
        { "scale 2 on a minor buffer becomes 0", [] (EditBufferRig& f) { setDevice (f, "scale", 1); },
          [] (EditBufferRig& f) { setDevice (f, "scale", 2); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Major");
              EXPECT_EQ ((int) f.device()["scale"], 0);
          }, 2 },
        { "scale 256 reads as 0", [] (EditBufferRig& f) { setDevice (f, "scale", 1); },
          [] (EditBufferRig& f) { setDevice (f, "scale", 256); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Major");
              EXPECT_EQ ((int) f.device()["scale"], 0);
          }, 2 },
        { "root note 3", nothing, [] (EditBufferRig& f) { setDevice (f, "rootNote", 3); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["key"].toString(), "Eb");
              EXPECT_EQ ((int) f.device()["rootNote"], 3);
          }, 1 },
        { "root note 60 after a key becomes 0", [] (EditBufferRig& f) { setDevice (f, "rootNote", 3); },
          [] (EditBufferRig& f) { setDevice (f, "rootNote", 60); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["key"].toString(), "");
              EXPECT_EQ ((int) f.device()["rootNote"], 0);
          }, 2 },
        { "root note 60 on an empty key stays", nothing, [] (EditBufferRig& f) { setDevice (f, "rootNote", 60); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["key"].toString(), "");
              EXPECT_EQ ((int) f.device()["rootNote"], 60);
          }, 1 },
        { "Chords quantise 3 over a buffer at 2",
          [] (EditBufferRig& f) { f.bufferMode ("Chords").setProperty ("quantizationMode", 2, nullptr); },
          [] (EditBufferRig& f) { setDeviceChild (f, "ModeSettings", "mode", "Chords", "quantize", 3); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ ((int) f.bufferMode ("Chords")["quantizationMode"], 0);
              EXPECT_EQ (quantize (f, "Chords"), 0);
          }, 2 },
        { "Chords quantise 3 over a buffer at 0", nothing,
          [] (EditBufferRig& f) { setDeviceChild (f, "ModeSettings", "mode", "Chords", "quantize", 3); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ ((int) f.bufferMode ("Chords")["quantizationMode"], 0);
              EXPECT_EQ (quantize (f, "Chords"), 3);
          }, 1 },
        { "Lead quantise 1", nothing,
          [] (EditBufferRig& f) { setDeviceChild (f, "ModeSettings", "mode", "Lead", "quantize", 1); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ ((int) f.bufferMode ("Lead")["quantizationMode"], 1);
              EXPECT_EQ (quantize (f, "Lead"), 1);
          }, 1 },
        { "a Bass tuning names the scale Major", nothing,
          [] (EditBufferRig& f) { setDeviceChild (f, "modeTuning", "mode", "Bass", "tuning", majorNotes); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferModeChild ("Bass", TuningEntry::TuningId)["tuning"].toString(), majorNotes);
              EXPECT_EQ (tuningName (f, "Bass"), "Major");
              EXPECT_EQ (f.engine->only ({ "Mivu.triggerReloadSynthPart" }).size(), 1u);
          }, 2 },
        { "a Bass tuning names the scale Minor Pentatonic", nothing,
          [] (EditBufferRig& f) { setDeviceChild (f, "modeTuning", "mode", "Bass", "tuning", minorPentatonicNotes); },
          [] (EditBufferRig& f) { EXPECT_EQ (tuningName (f, "Bass"), "Minor Pentatonic"); }, 1 },
        { "the same texts leave the Drums name alone",
          [] (EditBufferRig& f) { f.bufferModeChild ("Drums", TuningEntry::TuningId).setProperty ("name", "Kit", nullptr); },
          [] (EditBufferRig& f)
          {
              setDeviceChild (f, "modeTuning", "mode", "Drums", "tuning", majorNotes);
              setDeviceChild (f, "modeTuning", "mode", "Drums", "tuning", minorPentatonicNotes);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferModeChild ("Drums", TuningEntry::TuningId)["tuning"].toString(), majorNotes);
              EXPECT_EQ (tuningName (f, "Drums"), "Kit");
          }, 3 },
        { "a Lead tuning toggles the reload once, the same again not at all", nothing,
          [] (EditBufferRig& f)
          {
              setDeviceChild (f, "modeTuning", "mode", "Lead", "tuning", majorNotes);
              setDeviceChild (f, "modeTuning", "mode", "Lead", "tuning", majorNotes);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.engine->only ({ "Mivu.triggerReloadSynthPart" }).size(), 1u);
              EXPECT_EQ (f.deviceChild ("modeTuning", "mode", "Lead")["tuning"].toString(), majorNotes);
          }, 2 },
        { "a library song's name brings its tempo to the device",
          [] (EditBufferRig& f) { f.addLibraryCopy ("Groove").setProperty ("tempo", 96.0, nullptr); },
          [] (EditBufferRig& f) { setDevice (f, "songName", "Groove"); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.buffer()["name"].toString(), "Groove");
              EXPECT_EQ ((double) f.buffer()["tempo"], 96.0);
              EXPECT_EQ ((double) f.device()["tempo"], 96.0);
          }, 2 },
        { "a name in no library song changes only the buffer's name", nothing,
          [] (EditBufferRig& f) { setDevice (f, "songName", "Unsaved"); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.buffer()["name"].toString(), "Unsaved");
              EXPECT_EQ ((double) f.buffer()["tempo"], 120.0);
          }, 1 },
        { "tempo", nothing, [] (EditBufferRig& f) { setDevice (f, "tempo", 87.5); },
          [] (EditBufferRig& f) { EXPECT_EQ ((double) f.buffer()["tempo"], 87.5); }, 1 },
        { "preset names of Mixer and unknown modes change nothing", nothing,
          [] (EditBufferRig& f)
          {
              juce::ValueTree mixer ("modePresetName");
              mixer.setProperty ("mode", "Mixer", nullptr);
              f.device().appendChild (mixer, nullptr);
              mixer.setProperty ("name", "Mix", nullptr);
              setDeviceChild (f, "modePresetName", "mode", "Lead", "mode", "Solo");
              setDeviceChild (f, "modePresetName", "mode", "Solo", "name", "Lost");
          },
          [] (EditBufferRig& f)
          {
              SongEntry::forEachMode (f.buffer(), [] (juce::ValueTree mode)
              {
                  EXPECT_EQ (mode.getChildWithName ("SoundPreset")["name"].toString(), "") << mode["name"].toString();
                  return true;
              });
          }, 4 },
        { "a preset name reaches its part", nothing,
          [] (EditBufferRig& f) { setDeviceChild (f, "modePresetName", "mode", "Bass", "name", "Deep Sub"); },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferMode ("Bass").getChildWithName ("SoundPreset")["name"].toString(), "Deep Sub");
          }, 1 },
        { "curve records of a part", nothing,
          [] (EditBufferRig& f)
          {
              setDeviceChild (f, "GestureCurveAssignments", "gestureCurveAssignmentsMode", "Lead",
                              "gestureCurveAssignmentsData", "AQID");
              setDeviceChild (f, "EventCurveAssignments", "eventCurveAssignmentsMode", "Drums",
                              "eventCurveAssignmentsData", "BAUG");
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferModeChild ("Lead", "GestureCurveAssignmentsEntry")["curveAssignmentsData"].toString(), "AQID");
              EXPECT_EQ (f.bufferModeChild ("Drums", "EventCurveAssignmentsEntry")["curveAssignmentsData"].toString(), "BAUG");
          }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditBufferRig f;
        f.start();
        c.before (f);
        f.engine->clear();
        c.deviceChange (f);
        c.check (f);
        EXPECT_EQ ((int) f.engine->lines().size(), c.notifications);
    }
}

TEST (EditBufferLiveMirror, ModifierAndSeekerTriggersRebuildThePartsLists)
{
    EditBufferRig f;
    f.start();

    f.deviceView.setSeekers (MivuMode::drums, { "s1", "s2", "s3" });
    f.deviceView.setModifiers (MivuMode::lead, { "m1" });

    const auto seekers = f.bufferModeChild ("Drums", SeekerList::SeekerListId);
    ASSERT_EQ (seekers.getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (seekers.getChild (i).hasType ("SeekerEntry"));
        EXPECT_EQ (seekers.getChild (i)["seekerData"].toString(), "s" + juce::String (i + 1));
    }

    const auto modifiers = f.bufferModeChild ("Lead", "ModifierList");
    ASSERT_EQ (modifiers.getNumChildren(), 1);
    EXPECT_EQ (modifiers.getChild (0)["modifierData"].toString(), "m1");

    f.deviceView.setSeekers (MivuMode::drums, {});
    EXPECT_EQ (seekers.getNumChildren(), 0);

    // Without the device's list the trigger leaves the buffer as it is.
    f.device().removeChild (f.deviceChild ("Modifiers", "modifierMode", "Lead"), nullptr);
    f.device().setProperty ("leadModifiersChanged", ! (bool) f.device()["leadModifiersChanged"], nullptr);
    EXPECT_EQ (modifiers.getNumChildren(), 1);
}

//==============================================================================
TEST (EditBufferLiveMirror, EveryPatchParameterReachesOnlyItsBufferParameter)
{
    EditBufferRig f;
    f.start();

    MivuKitPatch bufferKit;
    bufferKit.wrap (SongEntry::getSoundPresetChild (f.bufferMode ("Drums")));
    MivuSynthPatch bufferSynths[3];
    const char* const synthModes[] = { "Bass", "Chords", "Lead" };
    for (int i = 0; i < 3; ++i)
        bufferSynths[i].wrap (SongEntry::getSoundPresetChild (f.bufferMode (synthModes[i])));

    mivutest::TreeChangeRecorder bufferChanges (f.buffer());
    int checked = 0;

    auto mirror = [&] (auto& devicePatch, auto& bufferPatch, const juce::String& what)
    {
        auto deviceTree = devicePatch.getValueTree();
        const auto bufferTree = bufferPatch.getValueTree();
        ASSERT_TRUE (deviceTree.isValid() && bufferTree.isValid()) << what;

        for (const auto& id : devicePatch.getParameterIds())
        {
            const int value = ((int) bufferTree[id] + 1) & 0xff;
            bufferChanges.clear();
            f.engine->clear();

            deviceTree.setProperty (id, value, nullptr);

            EXPECT_EQ ((int) bufferTree[id], value) << what << " " << id.toString();
            EXPECT_EQ (bufferChanges.lines().size(), 1u) << what << " " << id.toString();
            // Only the write itself: nothing comes back into the device tree.
            EXPECT_EQ (f.engine->lines().size(), 1u) << what << " " << id.toString();
            ++checked;
        }
    };

    for (std::size_t i = 0; i < MivuKitPatch::numDrums; ++i)
        mirror (f.deviceView.kitPatch.drumPatches[i], bufferKit.drumPatches[i], "drum " + juce::String ((int) i));
    for (std::size_t i = 0; i < MivuKitPatch::numCymbals; ++i)
        mirror (f.deviceView.kitPatch.cymbalPatches[i], bufferKit.cymbalPatches[i], "cymbal " + juce::String ((int) i));
    mirror (f.deviceView.kitPatch.shakerPatch, bufferKit.shakerPatch, "shaker");
    mirror (f.deviceView.synthPatch1, bufferSynths[0], "Bass");
    mirror (f.deviceView.synthPatch2, bufferSynths[1], "Chords");
    mirror (f.deviceView.synthPatch3, bufferSynths[2], "Lead");

    EXPECT_EQ (checked, 5 * 24 + 3 * 14 + 10 + 3 * 99);
}

TEST (EditBufferLiveMirror, PatchValuesArriveAsBytesAndTheMixerStaysOut)
{
    EditBufferRig f;
    f.start();

    auto deviceDrum = f.deviceView.kitPatch.drumPatches[2].getValueTree();
    auto deviceLead = f.deviceView.synthPatch3.getValueTree();
    MivuKitPatch bufferKit;
    bufferKit.wrap (SongEntry::getSoundPresetChild (f.bufferMode ("Drums")));
    const auto bufferDrum = bufferKit.drumPatches[2].getValueTree();
    const auto bufferLead = SongEntry::getSoundPresetChild (f.bufferMode ("Lead"));

    deviceDrum.setProperty ("note", 300, nullptr);
    EXPECT_EQ ((int) bufferDrum["note"], 44);
    deviceLead.setProperty ("lfoRate", -1, nullptr);
    EXPECT_EQ ((int) bufferLead["lfoRate"], 255);

    mivutest::TreeChangeRecorder bufferChanges (f.buffer());

    // The value the buffer already holds tells the buffer's listeners nothing.
    deviceLead.setProperty ("lfoRate", 511, nullptr);
    deviceDrum.setProperty ("note", 44, nullptr);

    f.deviceView.mixerPatch.getValueTree().setProperty ("drumsLevel", 17, nullptr);
    f.deviceView.mixerPatch.getValueTree().setProperty ("reverbLevel", 33, nullptr);

    // The part's "mode" is not a parameter.
    deviceLead.setProperty ("mode", "Bass", nullptr);

    EXPECT_TRUE (bufferChanges.lines().empty());
    EXPECT_EQ (bufferLead["mode"].toString(), "Lead");
}

TEST (EditBufferLiveMirror, LoopRecordsArriveInTheBuffersForm)
{
    struct Case
    {
        const char* property;
        juce::var deviceValue;
        juce::var bufferValue;
    };

    const Case cases[] = {
        { "eventDataCrc", "00A1F", "a1f" },
        { "eventDataCrc", "0", "0" },
        { "eventDataCrc", "", "0" },
        { "eventDataCrc", "zz-", "0" },
        { "nBars", 70000, 4464 },
        { "nBars", -1, 65535 },
        { "writeIndex", -5, -5 },
        { "recordStartTime", 4096, 4096 },
        { "recordStopTime", 8192, 8192 },
        { "lastEventTime", 8000, 8000 },
        { "eventData", "AAECAwQ=", "AAECAwQ=" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.property) + " " + c.deviceValue.toString());
        EditBufferRig f;
        f.start();

        // From a value of its own first, so that every row is a change.
        auto deviceLoop = f.deviceView.loopData3.getValueTree();
        deviceLoop.setProperty (c.property, "12345", nullptr);
        deviceLoop.setProperty (c.property, c.deviceValue, nullptr);

        EXPECT_EQ (f.bufferModeChild ("Lead", MivuLoopData::LoopDataId)[c.property].toString(), c.bufferValue.toString());
    }
}

TEST (EditBufferLiveMirror, ARecordingOnOnePartChangesOnlyThatPart)
{
    EditBufferRig f;
    f.start();

    juce::Array<juce::ValueTree> before;
    for (auto* mode : { "Drums", "Bass", "Lead" })
        before.add (f.bufferModeChild (mode, MivuLoopData::LoopDataId).createCopy());

    mivutest::TreeChangeRecorder bufferChanges (f.buffer());

    auto chords = f.deviceView.loopData2.getValueTree();
    chords.setProperty ("writeIndex", 3, nullptr);
    chords.setProperty ("nBars", 2, nullptr);
    chords.setProperty ("eventData", "AQIDBA==", nullptr);
    chords.setProperty ("eventDataCrc", "DEADBEEF", nullptr);

    EXPECT_EQ (bufferChanges.lines(), (std::vector<std::string> { "LoopData.writeIndex=3", "LoopData.nBars=2",
                                                                  "LoopData.eventData=AQIDBA==",
                                                                  "LoopData.eventDataCrc=deadbeef" }));
    EXPECT_EQ (f.bufferModeChild ("Chords", MivuLoopData::LoopDataId)["eventDataCrc"].toString(), "deadbeef");

    int i = 0;
    for (auto* mode : { "Drums", "Bass", "Lead" })
        EXPECT_TRUE (f.bufferModeChild (mode, MivuLoopData::LoopDataId).isEquivalentTo (before[i++])) << mode;

    // The same events again: nobody hears a thing.
    bufferChanges.clear();
    chords.setProperty ("eventData", "AQIDBA==", nullptr);
    chords.setProperty ("eventDataCrc", "deadbeef", nullptr);
    EXPECT_TRUE (bufferChanges.lines().empty());
}
