#pragma once

#include "engine/ContentBlocks.h"
#include "engine/Mivu.h"
#include "link/QuorCommSerial.h"
#include "tests/support/SerialLinkBehindDetection.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerContent.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>

namespace contenttest
{
    using Bytes = std::vector<juce::uint8>;

    inline Bytes counting (size_t n, int seed)
    {
        Bytes b (n);
        for (size_t i = 0; i < n; ++i)
            b[i] = (juce::uint8) (seed * 31 + (int) i * 7 + 1);
        return b;
    }

    inline juce::String b64 (const Bytes& b) { return juce::Base64::toBase64 (b.data(), b.size()); }

    // The engine over the application's serial link to a content-keeping
    // device on a pseudo-terminal, and a second device-tree wrapper that plays
    // the components writing into the tree. By default the port is opened
    // here directly, with detection and polling kept out of it; a fixture
    // that sets viaDetection lets the engine find the device, read its state
    // back and poll it, as the application does.
    class ContentPeerFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! viaDetection)
            {
                content.attach (peer);
                linkBehindDetection.emplace();

                engine = std::make_unique<Mivu>();
                engine->init (settingsRoot, runtimeRoot);
                engine->pollingEnabled = false;
                engine->maxPayload = 128;

                ASSERT_TRUE (linkBehindDetection->open (*engine, peer.getPath()));
            }
            else
            {
                deviceState.attach (peer);
                peer.setScript ([this] (const mivutest::DevicePeer::Received& r)
                {
                    if (auto reply = content.answer (r.payload))
                        return reply;
                    return deviceState.answer (r);
                });
                ports.emplace ([this] { return juce::StringArray (peer.getPath()); });

                engine = std::make_unique<Mivu>();
                engine->init (settingsRoot, runtimeRoot);

                // Connected, and the read-back done: its last answer is the Lead preset name.
                ASSERT_TRUE (mivutest::pumpUntil ([this]
                {
                    return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
                           && engine->properties.getPresetName (MivuMode::lead) == deviceState.state.presetNames[MivuMode::lead];
                }, 10000)) << "no connection to the device peer";
            }

            client.wrap (runtimeRoot);
            ASSERT_TRUE (client.isWrapping());
        }

        void TearDown() override
        {
            engine.reset();
            mivutest::pumpFor (10);
        }

        // One line per command the device received, with the blob steps
        // folded into one line per block: "blob <type> part <p>" for the
        // first chunk of each block, "save <id>" for a save command.
        juce::StringArray commandLog() const
        {
            juce::StringArray lines;
            for (const auto& r : peer.getReceived())
            {
                const auto& p = r.payload;
                if (p.size() < 4)
                    continue;

                const int type = p[0], group = p[1], id = (p[2] << 8) | p[3];
                if (group == 1 && type == 3 && id == 4)
                {
                    if (p.size() >= 8 && p[4] == 0 && p[5] == 0)
                    {
                        const int blobType = (p[6] << 8) | p[7];
                        // Range requests and pattern blocks name the part in their
                        // first byte; short requests and the other blocks in their third.
                        const bool partFirst = p.size() - 8 == 10 || blobType == 10;
                        const int part = partFirst ? p[8] : (p.size() > 10 ? p[10] : -1);
                        lines.add ("blob " + juce::String (blobType) + " part " + juce::String (part));
                    }
                    continue;
                }
                if (group == 1 && (id == 5 || id == 10 || id == 16 || id == 17 || id == 18))
                    continue;
                if (group == 1 && (id == 8 || id == 9))
                {
                    if (type == 3)
                        lines.add ("save " + juce::String (id));
                    continue;
                }

                if (viaDetection && type == 2 && mivutest::DevicePeerDeviceState::isPoll ({ group, id }))
                    continue;

                auto line = juce::String (type == 2 ? "get " : "set ") + juce::String (group) + "/" + juce::String (id);
                if (type == 3 && p.size() == 5)
                    line << " [" << (int) p[4] << "]";
                lines.add (line);
            }
            return lines;
        }

        // With detection: from the device UI lock's "on" on, the device
        // answers nothing more, so a transfer that starts with the lock is
        // still on its way once "set 1/14 [1]" is in the log.
        void goSilentAtTheLock()
        {
            peer.setScript ([this] (const mivutest::DevicePeer::Received& r) -> std::optional<mivutest::DevicePeer::Reply>
            {
                const auto& p = r.payload;
                if (p.size() == 5 && p[0] == 3 && p[1] == 1 && ((p[2] << 8) | p[3]) == 14 && p[4] == 1)
                    silent = true;
                if (silent)
                    return mivutest::DevicePeer::Reply::silence();
                if (auto reply = content.answer (p))
                    return reply;
                return deviceState.answer (r);
            });
        }

        bool waitForLogLine (const juce::String& line, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&] { return commandLog().contains (line); }, timeoutMs);
        }

        // Lines of the log that name the given blob type.
        juce::StringArray blobLines (int blobType) const
        {
            juce::StringArray found;
            for (const auto& line : commandLog())
                if (line.startsWith ("blob " + juce::String (blobType) + " "))
                    found.add (line);
            return found;
        }

        // Runs the message loop until everything posted before this call has run.
        static bool drainPostedWork()
        {
            auto done = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            return mivutest::pumpUntil ([done] { return done->load(); }, 5000);
        }

        juce::ValueTree deviceTree() const { return runtimeRoot.getChildWithName ("Mivu"); }

        // The data text of a mode's curve child ("BezierCurves" and the others).
        juce::String curveText (const juce::Identifier& childType, const juce::Identifier& modeProperty,
                                const juce::Identifier& dataProperty, MivuMode::ModeId mode) const
        {
            for (const auto& child : deviceTree())
                if (child.hasType (childType) && child.getProperty (modeProperty).toString() == MivuMode::getModeName (mode))
                    return child.getProperty (dataProperty).toString();
            return {};
        }

        juce::String bezierText (MivuMode::ModeId mode) const
        {
            return curveText (MivuProperties::BezierCurvesId, MivuProperties::BezierCurvesModePropertyId,
                              MivuProperties::BezierCurvesDataPropertyId, mode);
        }

        juce::String eventCurvesText (MivuMode::ModeId mode) const
        {
            return curveText (MivuProperties::EventCurveAssignmentsId, MivuProperties::EventCurveAssignmentsModePropertyId,
                              MivuProperties::EventCurveAssignmentsDataPropertyId, mode);
        }

        juce::String gestureCurvesText (MivuMode::ModeId mode) const
        {
            return curveText (MivuProperties::GestureCurveAssignmentsId, MivuProperties::GestureCurveAssignmentsModePropertyId,
                              MivuProperties::GestureCurveAssignmentsDataPropertyId, mode);
        }

        juce::ValueTree loopData (MivuMode::ModeId mode) const { return getLoopData (mode, deviceTree()); }

        static int countOf (const juce::StringArray& lines, const juce::String& text)
        {
            int n = 0;
            for (const auto& line : lines)
                n += line.contains (text) ? 1 : 0;
            return n;
        }

        // Set by a derived fixture's constructor.
        bool viaDetection = false;
        std::atomic<bool> silent { false };

        juce::ValueTree settingsRoot { "MivuApp" };
        juce::ValueTree runtimeRoot { "Runtime" };
        // The device's content and state outlive the peer, whose thread
        // answers from them until it is destroyed.
        mivutest::DevicePeerContent content;
        mivutest::DevicePeerDeviceState deviceState;
        mivutest::DevicePeer peer;
        // Engaged before the engine starts: detection never sees the machine's own ports.
        std::optional<enginetest::SerialLinkBehindDetection> linkBehindDetection;
        std::optional<SerialPortLister::ScopedOverride> ports;
        std::unique_ptr<Mivu> engine;
        MivuProperties client;
    };
}
