#include "tests/engine/EngineFixture.h"

#include <thread>

using enginetest::EngineFixture;

namespace
{
    // Counts the flips of one trigger property of the device tree.
    struct TriggerCounter : juce::ValueTree::Listener
    {
        TriggerCounter (juce::ValueTree t, const char* property) : tree (t), id (property) { tree.addListener (this); }
        ~TriggerCounter() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
        {
            if (changed == id)
                ++flips;
        }

        juce::ValueTree tree;
        juce::Identifier id;
        int flips = 0;
    };

    struct ReportKind
    {
        const char* what;
        void (Mivu::*report) (juce::String);
        const char* prefix;
        const char* trigger;
        juce::StringArray (*list)();
    };

    std::vector<ReportKind> reportKinds()
    {
        return {
            { "general", &Mivu::reportGeneralCommsError, "[comms error: ", "reportCommsError", &MivuProperties::getCommsErrors },
            { "critical", &Mivu::reportCriticalCommsError, "[critical comms error: ", "reportCriticalCommsError", &MivuProperties::getCriticalCommsErrors },
        };
    }
}

class MivuCommsError : public EngineFixture {};

TEST_F (MivuCommsError, ReportsAreLoggedListedAndFlipTheirTrigger)
{
    startEngine();

    for (const auto& kind : reportKinds())
    {
        SCOPED_TRACE (kind.what);
        TriggerCounter counter (engine->properties.getValueTree(), kind.trigger);
        const auto message = juce::String ("link went quiet (") + kind.what + ")";

        // On the message thread the trigger flips before the call returns.
        (engine.get()->*kind.report) (message);
        EXPECT_EQ (counter.flips, 1);
        EXPECT_EQ (kind.list()[kind.list().size() - 1], message);

        const auto lines = logger.linesContaining (kind.prefix + message + " ]");
        ASSERT_EQ (lines.size(), 1);
        EXPECT_TRUE (lines[0].contains ("(Mivu) -> " + juce::String (kind.prefix))) << lines[0];

        // An empty message still gives a line and an entry.
        (engine.get()->*kind.report) ({});
        EXPECT_EQ (counter.flips, 2);
        EXPECT_EQ (kind.list()[kind.list().size() - 1], juce::String());
        EXPECT_EQ (logger.linesContaining (juce::String ("(Mivu) -> ") + kind.prefix + " ]").size(), 1);
    }
}

TEST_F (MivuCommsError, ReportsFromWorkerThreadsFlipOnTheMessageThreadOncePerReport)
{
    startEngine();

    for (const auto& kind : reportKinds())
    {
        SCOPED_TRACE (kind.what);
        TriggerCounter counter (engine->properties.getValueTree(), kind.trigger);
        const auto tag = juce::Uuid().toString();

        std::vector<std::thread> workers;
        for (int i = 0; i < 2; ++i)
            workers.emplace_back ([&, i] { (engine.get()->*kind.report) (tag + juce::String (i)); });
        for (auto& w : workers)
            w.join();

        EXPECT_TRUE (mivutest::pumpUntil ([&] { return counter.flips == 2; }, 5000));
        EXPECT_TRUE (kind.list().contains (tag + "0"));
        EXPECT_TRUE (kind.list().contains (tag + "1"));
    }
}

TEST_F (MivuCommsError, StalledConnectionIsReportedPerLink)
{
    struct Case { const char* what; bool overMidi; const char* message; bool critical; bool closes; };
    const Case cases[] = {
        { "serial", false, "Comms has stalled, disconnecting", true, true },
        { "midi", true, "Comms has stalled", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        startConnected();
        auto* link = c.overMidi ? midi : serial;
        engine->activeComm = link;
        engine->requestedComm = link;
        engine->stallWatchdog.timeoutMs = 100;

        const auto line = juce::String (c.critical ? "[critical comms error: " : "[comms error: ") + c.message + " ]";

        // The MIDI link keeps reporting and stays open; the serial link is closed.
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return logger.linesContaining (line).size() >= (c.closes ? 1 : 2); }, 5000));
        EXPECT_EQ (link->getCalls().contains ("close"), c.closes);
        EXPECT_EQ (link->isOpen(), ! c.closes);
        logger.clear();
    }
}

TEST_F (MivuCommsError, NoStallReportWhileNotConnectedOrWhileCommandsFlow)
{
    startEngine();
    engine->stallWatchdog.timeoutMs = 100;
    mivutest::pumpFor (300);
    EXPECT_TRUE (logger.linesContaining ("Comms has stalled").isEmpty());

    // Connected, with a command dequeued every 50 ms.
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };
    for (int i = 0; i < 8; ++i)
    {
        engine->queueCommand ("queueTempoCommand", 3, 7, 7, { 1, 2 }, {}, Mivu::manuallyQueued);
        mivutest::pumpFor (50);
    }
    EXPECT_TRUE (logger.linesContaining ("Comms has stalled").isEmpty());
}
