#include "platform/JuceMidiPortBackend.h"

#include "foundation/DebugLog.h"

#include <atomic>

namespace
{
    // ALSA reaches its sequencer through this device file. Without it every
    // listing would fail and print ALSA's own complaint to standard error,
    // twice per port scan, so the lists are empty without asking.
    bool sequencerPresent()
    {
        static std::atomic<bool> reported { false };
        const bool present = juce::File ("/dev/snd/seq").exists();

        if (! present && ! reported.exchange (true))
            DebugLog ("JuceMidiPortBackend", "no ALSA sequencer device (/dev/snd/seq): no MIDI ports");

        return present;
    }

    class JuceInputPort : public MidiPortBackend::InputPort
    {
    public:
        explicit JuceInputPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
        ~JuceInputPort() override { input->stop(); }

        void start() override { input->start(); }
        void stop() override  { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    class JuceOutputPort : public MidiPortBackend::OutputPort
    {
    public:
        explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getAvailableInputs()
{
    if (! sequencerPresent())
        return {};

    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getAvailableOutputs()
{
    if (! sequencerPresent())
        return {};

    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPortBackend::InputPort> JuceMidiPortBackend::openInput (const juce::String& identifier,
                                                                            juce::MidiInputCallback* callback)
{
    if (! sequencerPresent())
        return {};

    if (auto input = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceInputPort> (std::move (input));

    return {};
}

std::unique_ptr<MidiPortBackend::OutputPort> JuceMidiPortBackend::openOutput (const juce::String& identifier)
{
    if (! sequencerPresent())
        return {};

    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutputPort> (std::move (output));

    return {};
}
