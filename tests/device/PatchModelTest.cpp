#include "device/MivuKitPatch.h"
#include "device/MivuMixerPatch.h"
#include "device/MivuSynthPatch.h"
#include "tests/device/TreeEventLog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // Installs every parameter callback of a wrapper, recording name=value.
    template <typename Patch>
    void recordParameters (Patch& patch, std::vector<std::string>& log)
    {
        const auto& ids = Patch::getParameterIds();
        for (size_t i = 0; i < Patch::numParameters; ++i)
            patch.getParameterCallback (i) = [&log, name = ids[i].toString().toStdString()] (juce::uint8 v)
            {
                log.push_back (name + "=" + std::to_string (v));
            };
    }

    juce::ValueTree reloadedFromXml (const juce::ValueTree& tree)
    {
        return juce::ValueTree::fromXml (tree.toXmlString());
    }
}

TEST (PatchModel, TablesGiveTheParameterOrderAndZeroDefaults)
{
    struct Expectation
    {
        const char* kind;
        size_t size;
        const PatchParameter* table;
        const char* first;
        const char* last;
    };

    const Expectation kinds[] = {
        { "drum", std::size (PatchParameterTables::drumPatch), PatchParameterTables::drumPatch, "drumMode", "note" },
        { "cymbal", std::size (PatchParameterTables::cymbalPatch), PatchParameterTables::cymbalPatch, "cymbalMode", "fx" },
        { "shaker", std::size (PatchParameterTables::shakerPatch), PatchParameterTables::shakerPatch, "shakerMode", "fx" },
        { "synth", std::size (PatchParameterTables::synthPatch), PatchParameterTables::synthPatch, "synthMode", "modSource4_3Weight" },
        { "mixer", std::size (PatchParameterTables::mixerPatch), PatchParameterTables::mixerPatch, "part1MixLevel", "reverbLevel" },
    };
    const std::map<std::string, size_t> sizes { { "drum", 24 }, { "cymbal", 14 }, { "shaker", 10 }, { "synth", 99 }, { "mixer", 25 } };

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.kind);
        EXPECT_EQ (k.size, sizes.at (k.kind));
        EXPECT_STREQ (k.table[0].name, k.first);
        EXPECT_STREQ (k.table[k.size - 1].name, k.last);

        std::set<std::string> unique;
        for (size_t i = 0; i < k.size; ++i)
        {
            EXPECT_EQ (k.table[i].defaultValue, 0) << k.table[i].name;
            unique.insert (k.table[i].name);
        }
        EXPECT_EQ (unique.size(), k.size) << "a parameter appears twice";
    }

    EXPECT_STREQ (PatchParameterTables::synthPatch[59].name, "wgLFOMod");
    EXPECT_STREQ (PatchParameterTables::mixerPatch[18].name, "delayTempoSync");
}

TEST (PatchModel, NewTreesHoldEveryParameterAtItsDefault)
{
    MivuSynthPatch synth;
    synth.init ({}, true);
    const auto tree = synth.getValueTree();
    ASSERT_TRUE (tree.hasType ("SynthPatch"));
    EXPECT_EQ (tree.getNumProperties(), 100);
    EXPECT_EQ (tree.getPropertyName (0), MivuSynthPatch::ModePropertyId);
    EXPECT_TRUE (MivuSynthPatch::getMode (tree).isEmpty());

    for (size_t i = 0; i < MivuSynthPatch::numParameters; ++i)
    {
        const auto& value = tree.getProperty (PatchParameterTables::synthPatch[i].name);
        EXPECT_TRUE (value.isInt()) << PatchParameterTables::synthPatch[i].name;
        EXPECT_EQ ((int) value, PatchParameterTables::synthPatch[i].defaultValue);
        EXPECT_EQ (tree.getPropertyName ((int) i + 1).toString(), PatchParameterTables::synthPatch[i].name);
    }

    MivuMixerPatch mixer;
    mixer.init ({}, true);
    EXPECT_EQ (mixer.getValueTree().getNumProperties(), 25);
    EXPECT_EQ (mixer.getValueTree().getType().toString(), "MixerPatch");
}

TEST (PatchModel, GetModeReadsTextAndToleratesMissing)
{
    juce::ValueTree withMode ("SynthPatch");
    withMode.setProperty ("mode", "Chords", nullptr);
    EXPECT_EQ (MivuSynthPatch::getMode (withMode), "Chords");
    EXPECT_EQ (MivuSynthPatch::getMode (juce::ValueTree ("SynthPatch")), "");
    EXPECT_EQ (MivuSynthPatch::getMode ({}), "");
}

TEST (PatchModel, CallbacksGetTheLowByteOfTheirOwnTreeOnly)
{
    MivuKitPatch kit;
    kit.init ({}, true);

    std::vector<std::string> log;
    recordParameters (kit.drumPatches[2], log);
    kit.drumPatches[2].startListening();

    // The kit wrapper itself reports nothing; a change in another drum
    // reaches only that drum's wrapper.
    const std::pair<juce::var, std::string> rows[] = {
        { 300, "note=44" }, { -1, "note=255" }, { 255, "note=255" }, { juce::var ("513"), "note=1" },
    };

    auto drum2 = kit.drumPatches[2].getValueTree();
    for (const auto& [value, expected] : rows)
    {
        log.clear();
        drum2.setProperty ("note", value, nullptr);
        EXPECT_EQ (log, std::vector<std::string> { expected }) << value.toString();
    }

    log.clear();
    drum2.setProperty ("index", 7, nullptr);
    drum2.setProperty ("notAParameter", 1, nullptr);
    kit.drumPatches[3].getValueTree().setProperty ("note", 9, nullptr);
    kit.getValueTree().setProperty ("note", 9, nullptr);
    EXPECT_TRUE (log.empty());

    // A synth patch's "mode" has no callback.
    MivuSynthPatch synth;
    synth.init ({}, true);
    std::vector<std::string> synthLog;
    recordParameters (synth, synthLog);
    synth.startListening();
    synth.getValueTree().setProperty ("mode", "Lead", nullptr);
    synth.getValueTree().setProperty ("wgLFOMod", 12, nullptr);
    EXPECT_EQ (synthLog, std::vector<std::string> { "wgLFOMod=12" });
}

TEST (PatchModel, NamedCallbacksAreTheTableCallbacks)
{
    MivuSynthPatch synth;
    int calls = 0;
    synth.onModSource1_1DestinationChange = [&calls] (juce::uint8) { ++calls; };
    EXPECT_TRUE ((bool) synth.getParameterCallback (75));
    EXPECT_FALSE ((bool) synth.getParameterCallback (74));

    MivuDrumPatch drum;
    drum.onNoteChange = [] (juce::uint8) {};
    EXPECT_TRUE ((bool) drum.getParameterCallback (23));

    MivuMixerPatch mixer;
    mixer.onReverbLevelChange = [] (juce::uint8) {};
    EXPECT_TRUE ((bool) mixer.getParameterCallback (24));
}

TEST (PatchModel, SynthCopyFromXmlSourceTakesLowBytes)
{
    MivuSynthPatch sourceWrapper;
    sourceWrapper.init ({}, true);
    auto source = sourceWrapper.getValueTree();
    source.setProperty ("mode", "Lead", nullptr);
    source.setProperty ("octave", 300, nullptr);
    source.setProperty ("filterCutoff", -2, nullptr);
    source.setProperty ("lfoRate", 77, nullptr);

    // Loaded files hold every value as text.
    auto loaded = reloadedFromXml (source);
    ASSERT_TRUE (loaded.getProperty ("octave").isString());
    loaded.removeProperty ("outputLevel", nullptr);

    MivuSynthPatch from;
    from.wrap (loaded);

    MivuSynthPatch live;
    live.init ({}, true);
    live.getValueTree().setProperty ("mode", "Bass", nullptr);
    live.getValueTree().setProperty ("outputLevel", 99, nullptr);
    live.copyProperties (from, false);

    const auto target = live.getValueTree();
    EXPECT_EQ (target.getProperty ("octave"), juce::var (44));
    EXPECT_EQ (target.getProperty ("filterCutoff"), juce::var (254));
    EXPECT_EQ (target.getProperty ("lfoRate"), juce::var (77));
    EXPECT_EQ (target.getProperty ("outputLevel"), juce::var (0)) << "a missing parameter copies as 0";
    EXPECT_TRUE (target.getProperty ("octave").isInt());
    EXPECT_EQ (target.getProperty ("mode").toString(), "Bass") << "mode is not copied";
}

TEST (PatchModel, ForceReachesEveryListenerAndRestoresTheFlag)
{
    MivuSynthPatch sourceWrapper;
    sourceWrapper.init ({}, true);
    sourceWrapper.getValueTree().setProperty ("octave", 5, nullptr);
    sourceWrapper.getValueTree().setProperty ("ringMod", 9, nullptr);

    for (bool force : { true, false })
    {
        SCOPED_TRACE (force ? "force" : "no force");

        MivuSynthPatch live;
        live.init ({}, true);

        // Another wrapper over the live tree, as the engine's would be.
        MivuSynthPatch listener;
        listener.wrap (live.getValueTree());
        std::vector<std::string> heard;
        recordParameters (listener, heard);
        listener.startListening();

        // The copying wrapper hears its own writes too (notifySelf true).
        std::vector<std::string> selfHeard;
        recordParameters (live, selfHeard);
        live.startListening();

        live.copyProperties (sourceWrapper, force);
        EXPECT_TRUE (live.getOnlyNotifyOnChange());

        if (force)
        {
            ASSERT_EQ (heard.size(), MivuSynthPatch::numParameters);
            EXPECT_EQ (heard.front(), "synthMode=0");
            EXPECT_EQ (heard[1], "octave=5");
            EXPECT_EQ (heard.back(), "modSource4_3Weight=0");
            EXPECT_EQ (selfHeard, heard);
        }
        else
        {
            EXPECT_EQ (heard, (std::vector<std::string> { "octave=5", "ringMod=9" }));
            EXPECT_EQ (selfHeard, heard);
        }
    }
}

TEST (PatchModel, KitMembersAreBoundByIndexAfterReorder)
{
    MivuKitPatch made;
    made.init ({}, true);
    auto kit = made.getValueTree();
    ASSERT_EQ (kit.getNumChildren(), 9);

    const std::pair<const char*, int> layout[] = {
        { "DrumPatch", 0 }, { "DrumPatch", 1 }, { "DrumPatch", 2 }, { "DrumPatch", 3 }, { "DrumPatch", 4 },
        { "CymbalPatch", 0 }, { "CymbalPatch", 1 }, { "CymbalPatch", 2 }, { "ShakerPatch", -1 },
    };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (kit.getChild (i).getType().toString(), layout[i].first);
        if (layout[i].second >= 0)
            EXPECT_EQ (kit.getChild (i).getProperty ("index"), juce::var (layout[i].second));
        else
            EXPECT_FALSE (kit.getChild (i).hasProperty ("index"));
    }

    // Mark each child, then shuffle them and load them back from text.
    for (int i = 0; i < kit.getNumChildren(); ++i)
        kit.getChild (i).setProperty ("level", 10 + i, nullptr);

    kit.moveChild (0, 8, nullptr); // drum 0 last
    kit.moveChild (6, 1, nullptr); // a cymbal between the drums
    kit.moveChild (7, 0, nullptr);
    auto shuffled = reloadedFromXml (kit);

    MivuKitPatch bound;
    bound.wrap (shuffled);

    for (int i = 0; i < MivuKitPatch::numDrums; ++i)
    {
        const auto child = bound.drumPatches[(size_t) i].getValueTree();
        EXPECT_TRUE (child.hasType ("DrumPatch"));
        EXPECT_EQ ((int) child.getProperty ("index"), i);
        EXPECT_EQ ((int) child.getProperty ("level"), 10 + i);
        EXPECT_EQ (child.getParent(), shuffled);
    }
    for (int i = 0; i < MivuKitPatch::numCymbals; ++i)
        EXPECT_EQ ((int) bound.cymbalPatches[(size_t) i].getValueTree().getProperty ("level"), 15 + i);
    EXPECT_EQ ((int) bound.shakerPatch.getValueTree().getProperty ("level"), 18);
}

TEST (PatchModel, FreshKitMembersWriteIntoTheirOwnChildren)
{
    MivuKitPatch kit;
    kit.init ({}, true);

    kit.drumPatches[3].setValue<int> (42, "note", false);
    kit.cymbalPatches[1].setValue<int> (43, "pitch", false);
    kit.shakerPatch.setValue<int> (44, "density", false);

    auto childWith = [&kit] (const char* type, int index)
    {
        for (const auto& child : kit.getValueTree())
            if (child.hasType (type) && (index < 0 || (int) child.getProperty ("index") == index))
                return child;
        return juce::ValueTree();
    };

    EXPECT_EQ ((int) childWith ("DrumPatch", 3).getProperty ("note"), 42);
    EXPECT_EQ ((int) childWith ("DrumPatch", 2).getProperty ("note"), 0);
    EXPECT_EQ ((int) childWith ("CymbalPatch", 1).getProperty ("pitch"), 43);
    EXPECT_EQ ((int) childWith ("ShakerPatch", -1).getProperty ("density"), 44);
}

TEST (PatchModel, KitCopyMatchesChildrenByIndexWithForceRule)
{
    MivuKitPatch sourceKit;
    sourceKit.init ({}, true);
    auto source = sourceKit.getValueTree();
    for (auto child : source)
        child.setProperty ("level", child.hasType ("ShakerPatch") ? 300 : 100 + (int) child.getProperty ("index"), nullptr);

    // Reverse the source's children and reload as text.
    for (int i = 0; i < source.getNumChildren(); ++i)
        source.moveChild (source.getNumChildren() - 1, i, nullptr);
    auto loaded = reloadedFromXml (source);
    MivuKitPatch from;
    from.wrap (loaded);

    for (bool force : { false, true })
    {
        SCOPED_TRACE (force ? "force" : "no force");

        MivuKitPatch live;
        live.init ({}, true);
        if (force)
            live.copyProperties (from, false); // values already equal

        TreeEventLog events (live.getValueTree());
        live.copyProperties (from, force);

        for (int i = 0; i < MivuKitPatch::numDrums; ++i)
            EXPECT_EQ (live.drumPatches[(size_t) i].getValueTree().getProperty ("level"), juce::var (100 + i));
        for (int i = 0; i < MivuKitPatch::numCymbals; ++i)
            EXPECT_EQ (live.cymbalPatches[(size_t) i].getValueTree().getProperty ("level"), juce::var (100 + i));
        EXPECT_EQ (live.shakerPatch.getValueTree().getProperty ("level"), juce::var (44));

        const auto heard = events.propertyEvents();
        if (force)
        {
            // Every parameter of every child, unchanged or not, drums first.
            ASSERT_EQ (heard.size(), 5u * 24 + 3 * 14 + 10);
            EXPECT_EQ (heard.front(), "DrumPatch.drumMode");
            EXPECT_EQ (heard[5 * 24], "CymbalPatch.cymbalMode");
            EXPECT_EQ (heard.back(), "ShakerPatch.fx");
        }
        else
        {
            EXPECT_EQ (heard.size(), 9u) << "only the changed levels";
        }

        for (auto& drum : live.drumPatches)
            EXPECT_TRUE (drum.getOnlyNotifyOnChange());
    }
}
