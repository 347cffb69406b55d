#pragma once

#include "tests/engine/EngineFixture.h"

#include <optional>

namespace enginetest
{
    // The first child of the given type whose mode property names the mode.
    inline juce::ValueTree findModeChild (const juce::ValueTree& tree, const juce::Identifier& type,
                                          const juce::Identifier& modeProperty, MivuMode::ModeId mode)
    {
        for (const auto& child : tree)
        {
            if (child.hasType (type) && child.getProperty (modeProperty).toString() == MivuMode::getModeName (mode))
                return child;
            if (auto found = findModeChild (child, type, modeProperty, mode); found.isValid())
                return found;
        }
        return {};
    }

    // A connected engine over the fake serial link, polling paused, that
    // answers one get at a time with the bytes a test hands it.
    class GetReplyFixture : public EngineFixture
    {
    protected:
        using Bytes = std::vector<juce::uint8>;

        void SetUp() override
        {
            EngineFixture::SetUp();

            // Sets that the engine sends of its own accord (a reply written
            // through a setter that tells every listener) are acknowledged;
            // the get under test is answered with its bytes.
            serial->onWrite = [this] (const FakeQuorComm::Write& w)
            {
                if (w.payload.size() < 4)
                    return;

                if (w.payload[0] == Mivu::TYPE_SET)
                {
                    serial->injectAck (w.sequenceNumber);
                    return;
                }

                std::optional<Bytes> reply;
                {
                    std::lock_guard<std::mutex> l (replyMutex);
                    if (nextReply && Bytes (w.payload.begin(), w.payload.begin() + 4) == Bytes (nextReply->begin(), nextReply->begin() + 4))
                        reply.swap (nextReply);
                }

                if (reply)
                {
                    serial->inject (*reply, w.sequenceNumber);
                    ++answered;
                }
            };

            startConnected();
            // A connection-status write may resume polling; keep the link for
            // the test's own gets.
            flushMessageThread();
            engine->pollingEnabled = false;
            device = runtimeRoot.getChildWithName ("Mivu");
            runtime = runtimeRoot.getChildWithName ("MivuRuntime");
            runtimeRoot.addListener (&threadWatch);
        }

        void TearDown() override
        {
            runtimeRoot.removeListener (&threadWatch);
            EXPECT_TRUE (threadWatch.get().isEmpty())
                << "written off the message thread: " << threadWatch.get().joinIntoString (", ");
            EngineFixture::TearDown();
        }

        // Trees are message-thread objects: every write of a reply must be
        // posted there. Names the properties written from any other thread.
        struct ThreadWatch : juce::ValueTree::Listener
        {
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
            {
                if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                {
                    std::lock_guard<std::mutex> l (mutex);
                    offThread.add (property.toString());
                }
            }

            juce::StringArray get()
            {
                std::lock_guard<std::mutex> l (mutex);
                return offThread;
            }

            std::mutex mutex;
            juce::StringArray offThread;
        };

        ThreadWatch threadWatch;

        // Queues a get of (group, id), answers it with data as the device
        // would, and returns once the reply has been handled and its tree
        // writes have run on the message thread.
        void answerGet (juce::uint8 group, juce::uint16 id, const Bytes& data)
        {
            Bytes payload { Mivu::TYPE_GET, group, (juce::uint8) (id >> 8), (juce::uint8) (id & 0xFF) };
            payload.insert (payload.end(), data.begin(), data.end());
            {
                std::lock_guard<std::mutex> l (replyMutex);
                nextReply = payload;
            }

            const int before = answered;
            engine->queueCommand ("testGet", Mivu::TYPE_GET, group, id, {}, {}, Mivu::manuallyQueued);
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return answered > before && ! engine->sendEventBusy.load(); }, 5000))
                << "the reply did not complete the get: " << describeEngine();
            flushMessageThread();
        }

        std::string describeEngine()
        {
            juce::String text = Mivu::getDeviceDetectionStateName (engine->getDeviceDetectionState())
                                + ", answered " + juce::String (answered.load())
                                + ", busy " + juce::String ((int) engine->sendEventBusy.load());
            {
                const juce::ScopedLock sl (engine->activeSendEventLock);
                text << ", in flight \"" << engine->activeSendEvent.name << "\"";
            }
            const juce::ScopedLock sl (engine->sendQueueLock);
            text << ", queued " << (int) engine->sendQueue.size();
            return text.toStdString();
        }

        // Everything posted before this call has run when it returns.
        static void flushMessageThread()
        {
            auto done = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            mivutest::pumpUntil ([done] { return done->load(); }, 5000);
        }

        juce::String tuningOf (MivuMode::ModeId mode) const
        {
            return findModeChild (device, MivuProperties::ModeTuningId, MivuProperties::TuningModePropertyId, mode)
                .getProperty (MivuProperties::TuningPropertyId).toString();
        }

        juce::String presetNameOf (MivuMode::ModeId mode) const
        {
            return findModeChild (device, MivuProperties::ModePresetNameId, MivuProperties::PresetNameModePropertyId, mode)
                .getProperty (MivuProperties::PresetNamePropertyId).toString();
        }

        juce::var quantizeOf (MivuMode::ModeId mode) const
        {
            return findModeChild (device, MivuProperties::ModeSettingsId, MivuProperties::ModeSettingsModePropertyId, mode)
                .getProperty (MivuProperties::ModeSettingsQuantizePropertyId);
        }

        juce::String loopCrcOf (MivuMode::ModeId mode) const
        {
            return findModeChild (device, MivuLoopData::LoopDataId, MivuProperties::LoopDataModePropertyId, mode)
                .getProperty (MivuLoopData::EventDataCrcPropertyId).toString();
        }

        juce::ValueTree device;
        juce::ValueTree runtime;

    private:
        std::mutex replyMutex;
        std::optional<Bytes> nextReply;
        std::atomic<int> answered { 0 };
    };
}
