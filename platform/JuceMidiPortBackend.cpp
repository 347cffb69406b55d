#include "platform/JuceMidiPortBackend.h"

namespace
{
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
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPortBackend::InputPort> JuceMidiPortBackend::openInput (const juce::String& identifier,
                                                                            juce::MidiInputCallback* callback)
{
    if (auto input = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceInputPort> (std::move (input));

    return {};
}

std::unique_ptr<MidiPortBackend::OutputPort> JuceMidiPortBackend::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutputPort> (std::move (output));

    return {};
}
