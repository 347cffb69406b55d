#include "platform/JuceMidiPortBackend.h"
#include "tests/link/QuorCommMidiFixture.h"

using namespace midilinktest;

namespace
{
    using QuorCommMidiPorts = MidiLinkFixture;
}

TEST_F (QuorCommMidiPorts, NamePrefixesAreExactAndCaseSensitive)
{
    struct Case { const char* name; bool accepted; };
    const Case cases[] = {
        { "Veskal", true },
        { "Veskal Mivu Bluetooth", true },
        { "Quorvent Mivu", true },
        { "Quorvent Mivu Port 2", true },
        { "xVeskal", false },
        { "My Veskal", false },
        { "veskal", false },
        { "VESKAL Mivu", false },
        { "quorvent mivu", false },
        { "Quorvent", false },
    };

    for (auto& c : cases)
    {
        backend->addInput (c.name);
        backend->addOutput (c.name);
    }

    EXPECT_EQ (link->updateDeviceList (true), 1);
    EXPECT_EQ (link->updateDeviceList (false), 1);

    juce::StringArray expected;
    for (auto& c : cases)
        if (c.accepted)
            expected.add (c.name);

    EXPECT_EQ (link->getOpenPortNames (true), expected);
    EXPECT_EQ (link->getOpenPortNames (false), expected);
    EXPECT_EQ (backend->getNumStartedInputs(), expected.size());

    // Nothing changed: the lists are kept as they are.
    EXPECT_EQ (link->updateDeviceList (true), 0);
}

TEST_F (QuorCommMidiPorts, OpensWhenAnInputAndAnOutputAreFound)
{
    const auto input = backend->addInput ("Veskal Mivu");
    link->open();
    EXPECT_TRUE (link->isOpen());

    // The input is found and opened, but without an output the link keeps searching.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return backend->getNumStartedInputs() == 1; }, 2000));
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkSearching);
    EXPECT_EQ (countOf (openingSuccess), 0);
    EXPECT_FALSE (link->isOutputAvailable());

    // A message while searching is not taken.
    backend->sendFromDevice (input, replyOf ({ 1, 2, 3 }, 0));
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_TRUE (payloadList().empty());

    const auto output = backend->addOutput ("Veskal Mivu");
    backend->connect (output, input, echoReversed);
    ASSERT_TRUE (waitForStatusCount (openingSuccess, 1));
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkOpen);
    EXPECT_TRUE (link->isOutputAvailable());

    auto events = statusList();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].argument, 0);
    EXPECT_TRUE (events[0].onMessageThread);
}

TEST_F (QuorCommMidiPorts, OnlyOutputsLeaveTheLinkSearching)
{
    const auto output = backend->addOutput ("Quorvent Mivu");
    link->open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link->isOutputAvailable(); }, 2000));
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkSearching);
    EXPECT_EQ (countOf (openingSuccess), 0);

    // The opened output going away before the link ever opened only leaves
    // the list: the engine, waiting for the open, hears of no close.
    backend->removePort (output);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! link->isOutputAvailable(); }, 2000));
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkSearching);
    EXPECT_TRUE (statusList().empty());
}

TEST_F (QuorCommMidiPorts, AVanishingPortClosesAndTheLinkSearchesAgain)
{
    auto device = openWithDevice (echoReversed);
    ASSERT_EQ (backend->getNumStartedInputs(), 1);

    backend->removeDevice (device);
    ASSERT_TRUE (waitForStatusCount (closingSuccess, 1));
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkSearching);
    EXPECT_TRUE (link->isOpen());
    EXPECT_EQ (backend->getNumStartedInputs(), 0);
    EXPECT_FALSE (link->isOutputAvailable());
    EXPECT_TRUE (statusList().back().onMessageThread);

    // The device comes back under new identifiers and the link opens again.
    backend->addDevice ("Veskal Mivu", echoReversed);
    ASSERT_TRUE (waitForStatusCount (openingSuccess, 2));
    EXPECT_EQ (backend->getNumStartedInputs(), 1);

    writePayload ({ 1, 2, 3 }, 9);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! payloadList().empty(); }, 2000));
    EXPECT_EQ (payloadList()[0].payload, (Bytes { 3, 2, 1 }));
}

TEST_F (QuorCommMidiPorts, AnUnacceptedPortVanishingChangesNothing)
{
    openWithDevice (echoReversed);
    const auto other = backend->addInput ("Other Synth");
    backend->removePort (other);
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (countOf (closingSuccess), 0);
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkOpen);
}

TEST_F (QuorCommMidiPorts, CloseAndOpenRequests)
{
    // close while closed does nothing.
    link->close();
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkClosed);
    EXPECT_FALSE (link->isOpen());

    openWithDevice (echoReversed);

    // open while open does nothing.
    link->open();
    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (countOf (openingSuccess), 1);

    // open while closing cancels the close: the ports stay, openingSuccess follows.
    link->close();
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkClosing);
    link->open();
    ASSERT_TRUE (waitForStatusCount (openingSuccess, 2));
    EXPECT_EQ (countOf (closingSuccess), 0);
    EXPECT_EQ (backend->getNumStartedInputs(), 1);

    // A close completes at the next tick and stops the port timer.
    link->close();
    ASSERT_TRUE (waitForStatusCount (closingSuccess, 1));
    EXPECT_EQ (link->getLinkState(), QuorCommMidi::linkClosed);
    EXPECT_EQ (backend->getNumStartedInputs(), 0);
    EXPECT_FALSE (link->isOutputAvailable());

    mivutest::pumpFor (5 * link->portScanIntervalMs);
    EXPECT_EQ (backend->getNumStartedInputs(), 0);
    EXPECT_EQ (countOf (closingSuccess), 1);
}

TEST_F (QuorCommMidiPorts, APortThatFailsToOpenIsTriedAgain)
{
    const auto input = backend->addInput ("Veskal Mivu");
    backend->failNextOpen (input);
    link->open();

    EXPECT_EQ (link->updateDeviceList (true), 1);
    EXPECT_TRUE (link->getOpenPortNames (true).isEmpty());

    // A later rebuild of the list tries it again.
    const auto output = backend->addOutput ("Veskal Mivu");
    backend->connect (output, input, echoReversed);
    backend->addInput ("Other Synth");
    ASSERT_TRUE (waitForStatusCount (openingSuccess, 1));
    EXPECT_EQ (link->getOpenPortNames (true), juce::StringArray ("Veskal Mivu"));
}

TEST_F (QuorCommMidiPorts, TwoDevicesBothReceiveAndBothAreHeard)
{
    std::atomic<int> heardByB { 0 };
    openWithDevice (echoReversed, "Veskal A");
    auto b = backend->addDevice ("Veskal B", [&] (const juce::MidiMessage&) { ++heardByB; return std::vector<juce::MidiMessage>(); });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link->getOpenPortNames (false).size() == 2; }, 2000));

    writePayload ({ 7, 8 }, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return heardByB > 0 && ! payloadList().empty(); }, 2000));

    const auto sent = backend->getSentMessages();
    ASSERT_GE (sent.size(), 2u);
    EXPECT_NE (sent[0].outputIdentifier, sent[1].outputIdentifier);
    EXPECT_EQ (rawOf (sent[0].message), rawOf (sent[1].message));

    backend->sendFromDevice (b.input, replyOf ({ 0x42 }, 3));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadList().size() == 2; }, 2000));
    EXPECT_EQ (payloadList()[1].payload, Bytes { 0x42 });
    EXPECT_EQ (payloadList()[1].sequence, 3);
}

TEST_F (QuorCommMidiPorts, SystemPortsOfThisMachineOpenNothingAndDoNotCrash)
{
    // No ALSA sequencer device here: the system's lists are empty.
    JuceMidiPortBackend systemPorts;
    const auto inputs = systemPorts.getAvailableInputs();
    const auto outputs = systemPorts.getAvailableOutputs();

    EXPECT_EQ (systemPorts.openInput ("no-such-port", link.get()), nullptr);
    EXPECT_EQ (systemPorts.openOutput ("no-such-port"), nullptr);

    QuorCommMidi onSystemPorts;
    onSystemPorts.acceptedPortNames = { "Quorvent Mivu", "Veskal" };
    onSystemPorts.portScanIntervalMs = 20;
    onSystemPorts.open();
    mivutest::pumpFor (10 * onSystemPorts.portScanIntervalMs);

    if (inputs.isEmpty() || outputs.isEmpty())
    {
        EXPECT_EQ (onSystemPorts.getLinkState(), QuorCommMidi::linkSearching);
    }

    const juce::uint8 payload[] = { 2, 1, 0, 1 };
    onSystemPorts.write (payload, 4, 0, true, version2);   // nowhere to go; dropped quietly
    onSystemPorts.close();
    mivutest::pumpUntil ([&] { return onSystemPorts.getLinkState() == QuorCommMidi::linkClosed; }, 2000);
    EXPECT_EQ (onSystemPorts.getLinkState(), QuorCommMidi::linkClosed);
}
