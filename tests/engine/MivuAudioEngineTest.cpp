#include "tests/engine/EngineFixture.h"

#include "device/MivuCymbalPatch.h"
#include "device/MivuDrumPatch.h"
#include "device/MivuMixerPatch.h"
#include "device/MivuShakerPatch.h"
#include "device/MivuSynthPatch.h"

using enginetest::EngineFixture;

namespace
{
    using Triple = std::pair<int, int>;   // audio-engine id, value

    std::vector<Triple> triplesOf (const FakeQuorComm::Write& w)
    {
        std::vector<Triple> triples;
        for (size_t i = 2; i + 2 < w.payload.size(); i += 3)
            triples.emplace_back ((w.payload[i] << 8) | w.payload[i + 1], w.payload[i + 2]);
        return triples;
    }

    juce::ValueTree childOf (juce::ValueTree parent, const char* type, const char* property = nullptr,
                             juce::var value = {})
    {
        for (auto child : parent)
            if (child.hasType (type) && (property == nullptr || child.getProperty (property) == value))
                return child;
        return {};
    }
}

class MivuAudioEngine : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        startConnected();
        engine->maxPayload = 256;
        serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };
        device = runtimeRoot.getChildWithName ("Mivu");
    }

    // The frames the engine sends for what the test writes into the tree
    // while the link holds them back.
    std::vector<FakeQuorComm::Write> framesFor (std::function<void()> writes)
    {
        serial->outputAvailable = false;
        const auto before = serial->numWrites();
        writes();
        serial->outputAvailable = true;

        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            const juce::ScopedLock sl (engine->sendQueueLock);
            return engine->sendQueue.empty() && ! engine->sendEventBusy;
        }, 5000));

        auto all = serial->getWrites();
        return { all.begin() + (long) before, all.end() };
    }

    juce::ValueTree device;
};

TEST_F (MivuAudioEngine, EachPatchParameterReachesTheDeviceUnderItsPartsId)
{
    struct Case
    {
        const char* what;
        std::function<juce::ValueTree (juce::ValueTree)> patch;
        juce::Identifier parameter;
        int expectedId;
    };

    const Case cases[] = {
        { "kit, drum 0, first parameter", [] (juce::ValueTree d) { return childOf (childOf (d, "KitPatch"), "DrumPatch", "index", 0); }, MivuDrumPatch::getParameterIds()[0], 0 },
        { "kit, drum 2, parameter 3", [] (juce::ValueTree d) { return childOf (childOf (d, "KitPatch"), "DrumPatch", "index", 2); }, MivuDrumPatch::getParameterIds()[3], 2 * 24 + 3 },
        { "kit, cymbal 1, parameter 2", [] (juce::ValueTree d) { return childOf (childOf (d, "KitPatch"), "CymbalPatch", "index", 1); }, MivuCymbalPatch::getParameterIds()[2], 5 * 24 + 14 + 2 },
        { "kit, shaker, last parameter", [] (juce::ValueTree d) { return childOf (childOf (d, "KitPatch"), "ShakerPatch"); }, MivuShakerPatch::getParameterIds()[9], 5 * 24 + 3 * 14 + 9 },
        { "Bass synth, first parameter", [] (juce::ValueTree d) { return childOf (d, "SynthPatch", "mode", "Bass"); }, MivuSynthPatch::getParameterIds()[0], 1024 },
        { "Chords synth, parameter 5", [] (juce::ValueTree d) { return childOf (d, "SynthPatch", "mode", "Chords"); }, MivuSynthPatch::getParameterIds()[5], 2048 + 5 },
        { "Lead synth, last parameter", [] (juce::ValueTree d) { return childOf (d, "SynthPatch", "mode", "Lead"); }, MivuSynthPatch::getParameterIds()[98], 3072 + 98 },
        { "mixer, delay time", [] (juce::ValueTree d) { return childOf (d, "MixerPatch"); }, "delayTime", 4096 + 14 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto patch = c.patch (device);
        ASSERT_TRUE (patch.isValid());
        const int value = 300 + (c.expectedId % 50);
        const auto frames = framesFor ([&] { patch.setProperty (c.parameter, value, nullptr); });

        ASSERT_EQ (frames.size(), 1u);
        EXPECT_EQ (frames[0].payload[0], 3);
        EXPECT_EQ (frames[0].payload[1], 2);
        EXPECT_EQ (triplesOf (frames[0]), (std::vector<Triple> { { c.expectedId, value & 0xFF } }));
    }
}

TEST_F (MivuAudioEngine, ChangesWaitingTogetherShareFramesUpToTheMaximumPayload)
{
    auto mixer = childOf (device, "MixerPatch");
    const auto& ids = MivuMixerPatch::getParameterIds();

    struct Case { int maxPayload; std::vector<size_t> frameSizes; };
    const Case cases[] = {
        { 256, { 10 } },
        { 2 + 3 * 4, { 4, 4, 2 } },
        { 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },   // limit not known yet
    };

    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maxPayload);
        engine->maxPayload = (juce::uint16) c.maxPayload;
        ++round;

        // Ten parameters change, the first of them twice: the later value wins.
        const auto frames = framesFor ([&]
        {
            mixer.setProperty (ids[0], 1, nullptr);
            for (int i = 0; i < 10; ++i)
                mixer.setProperty (ids[(size_t) i], round * 20 + i, nullptr);
        });

        std::vector<size_t> sizes;
        std::vector<Triple> all;
        for (auto& f : frames)
        {
            sizes.push_back (triplesOf (f).size());
            for (auto& t : triplesOf (f))
                all.push_back (t);
            EXPECT_LE ((int) f.payload.size(), juce::jmax (c.maxPayload, 5));
        }

        EXPECT_EQ (sizes, c.frameSizes);
        std::vector<Triple> expected;
        for (int i = 0; i < 10; ++i)
            expected.emplace_back (4096 + i, round * 20 + i);
        EXPECT_EQ (all, expected);
    }
}

TEST_F (MivuAudioEngine, UpdateCommandSendsTheWholePartAndDropsItsWaitingChanges)
{
    engine->maxPayload = 2 + 3 * 40;
    auto chords = childOf (device, "SynthPatch", "mode", "Chords");
    const auto& ids = MivuSynthPatch::getParameterIds();

    MivuProperties screen;
    screen.wrap (device);

    const auto frames = framesFor ([&]
    {
        chords.setProperty (ids[7], 77, nullptr);
        screen.setValue<int> (2, "updateCommand", true);
    });

    std::vector<size_t> sizes;
    std::vector<Triple> all;
    for (auto& f : frames)
    {
        sizes.push_back (triplesOf (f).size());
        for (auto& t : triplesOf (f))
            all.push_back (t);
    }

    EXPECT_EQ (sizes, (std::vector<size_t> { 40, 40, 19 }));
    ASSERT_EQ (all.size(), MivuSynthPatch::numParameters);
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (all[i].first, 2048 + (int) i);
        EXPECT_EQ (all[i].second, (int) chords.getProperty (ids[i]) & 0xFF);
    }
    EXPECT_EQ (all[7].second, 77);
}

TEST_F (MivuAudioEngine, RefusedSetCommandsReportTheirFailure)
{
    struct Case { const char* name; std::function<void()> queue; };
    auto lead = childOf (device, "SynthPatch", "mode", "Lead");
    const auto& ids = MivuSynthPatch::getParameterIds();

    const Case cases[] = {
        { "queueAudioEngineSetCommand", [&] { lead.setProperty (ids[1], 9, nullptr); } },
        { "queueAudioEngineUpdateSynthPatchCommand", [&] { engine->queueAudioEngineUpdateSynthPatchCommand (Mivu::partLead); } },
    };

    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber, 1); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        framesFor (c.queue);
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            return MivuProperties::getCriticalCommsErrors().contains (juce::String (c.name) + " failure");
        }, 5000));
        EXPECT_FALSE (logger.linesContaining ("[comms error: (" + juce::String (c.name) + ") received ack with error (1) ]").isEmpty());
    }
}

TEST_F (MivuAudioEngine, ChangesLeftWhenTheQueueWasEmptiedGoWithTheNextChange)
{
    auto bass = childOf (device, "SynthPatch", "mode", "Bass");
    const auto& ids = MivuSynthPatch::getParameterIds();

    serial->outputAvailable = false;
    bass.setProperty (ids[3], 33, nullptr);
    {
        // A disconnection drops every queued command unsent.
        const juce::ScopedLock sl (engine->sendQueueLock);
        engine->sendQueue.clear();
    }

    const auto frames = framesFor ([&] { bass.setProperty (ids[4], 44, nullptr); });
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (triplesOf (frames[0]), (std::vector<Triple> { { 1024 + 3, 33 }, { 1024 + 4, 44 } }));
}
