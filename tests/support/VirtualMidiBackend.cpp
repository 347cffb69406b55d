#include "tests/support/VirtualMidiBackend.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace
{
    struct PortRecord
    {
        juce::String name, identifier;
        bool isInput = false;
    };

    struct InputEndpoint
    {
        juce::String identifier;
        juce::MidiInputCallback* callback = nullptr;

        // Held while a message is delivered, so stop() and the port's
        // destruction wait for a delivery in progress.
        juce::CriticalSection deliveryLock;
        bool started = false;
        bool alive = true;
    };

    struct Route
    {
        juce::String inputIdentifier;
        VirtualMidiBackend::Responder responder;
    };

    struct Job
    {
        juce::String inputIdentifier;
        juce::MidiMessage message;
        VirtualMidiBackend::Responder responder;   // empty: deliver the message itself
    };
}

struct VirtualMidiBackend::Shared
{
    mutable std::mutex mutex;
    std::vector<PortRecord> ports;
    std::vector<std::shared_ptr<InputEndpoint>> endpoints;
    std::map<juce::String, Route> routes;
    juce::StringArray failingOpens;
    std::vector<SentMessage> sent;
    int nextPortNumber = 1;

    std::deque<Job> jobs;
    std::condition_variable jobsChanged;
    bool stopping = false;
    std::thread deviceThread;

    bool isPresent (const juce::String& identifier, bool isInput) const
    {
        for (auto& p : ports)
            if (p.identifier == identifier && p.isInput == isInput)
                return true;

        return false;
    }

    void queue (Job job)
    {
        {
            std::lock_guard<std::mutex> sl (mutex);
            jobs.push_back (std::move (job));
        }
        jobsChanged.notify_one();
    }

    void deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
    {
        std::vector<std::shared_ptr<InputEndpoint>> targets;
        {
            std::lock_guard<std::mutex> sl (mutex);

            if (! isPresent (inputIdentifier, true))
                return;

            for (auto& e : endpoints)
                if (e->identifier == inputIdentifier)
                    targets.push_back (e);
        }

        for (auto& e : targets)
        {
            const juce::ScopedLock dl (e->deliveryLock);

            if (e->alive && e->started)
                e->callback->handleIncomingMidiMessage (nullptr, message);
        }
    }

    void runDevice()
    {
        for (;;)
        {
            Job job;
            {
                std::unique_lock<std::mutex> sl (mutex);
                jobsChanged.wait (sl, [this] { return stopping || ! jobs.empty(); });

                if (stopping)
                    return;

                job = std::move (jobs.front());
                jobs.pop_front();
            }

            if (job.responder)
            {
                for (auto& reply : job.responder (job.message))
                    deliver (job.inputIdentifier, reply);
            }
            else
            {
                deliver (job.inputIdentifier, job.message);
            }
        }
    }

    void messageSent (const juce::String& outputIdentifier, const juce::MidiMessage& message)
    {
        std::unique_lock<std::mutex> sl (mutex);

        if (! isPresent (outputIdentifier, false))
            return;

        sent.push_back ({ outputIdentifier, message, juce::Time::getMillisecondCounterHiRes() });

        auto route = routes.find (outputIdentifier);
        if (route == routes.end() || ! route->second.responder)
            return;

        jobs.push_back ({ route->second.inputIdentifier, message, route->second.responder });
        sl.unlock();
        jobsChanged.notify_one();
    }
};

namespace
{
    class VirtualInputPort : public MidiPortBackend::InputPort
    {
    public:
        VirtualInputPort (std::shared_ptr<VirtualMidiBackend::Shared> s, std::shared_ptr<InputEndpoint> e)
            : shared (std::move (s)), endpoint (std::move (e)) {}

        ~VirtualInputPort() override
        {
            {
                const juce::ScopedLock dl (endpoint->deliveryLock);
                endpoint->alive = false;
            }

            std::lock_guard<std::mutex> sl (shared->mutex);
            auto& list = shared->endpoints;
            list.erase (std::remove (list.begin(), list.end(), endpoint), list.end());
        }

        void start() override
        {
            const juce::ScopedLock dl (endpoint->deliveryLock);
            endpoint->started = true;
        }

        void stop() override
        {
            const juce::ScopedLock dl (endpoint->deliveryLock);
            endpoint->started = false;
        }

    private:
        std::shared_ptr<VirtualMidiBackend::Shared> shared;
        std::shared_ptr<InputEndpoint> endpoint;
    };

    class VirtualOutputPort : public MidiPortBackend::OutputPort
    {
    public:
        VirtualOutputPort (std::shared_ptr<VirtualMidiBackend::Shared> s, juce::String id)
            : shared (std::move (s)), identifier (std::move (id)) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            shared->messageSent (identifier, message);
        }

    private:
        std::shared_ptr<VirtualMidiBackend::Shared> shared;
        juce::String identifier;
    };
}

VirtualMidiBackend::VirtualMidiBackend()
    : shared (std::make_shared<Shared>())
{
    shared->deviceThread = std::thread ([s = shared.get()] { s->runDevice(); });
}

VirtualMidiBackend::~VirtualMidiBackend()
{
    {
        std::lock_guard<std::mutex> sl (shared->mutex);
        shared->stopping = true;
    }
    shared->jobsChanged.notify_one();
    shared->deviceThread.join();
}

static juce::String addPort (VirtualMidiBackend::Shared& s, const juce::String& name, bool isInput)
{
    std::lock_guard<std::mutex> sl (s.mutex);
    auto identifier = juce::String (isInput ? "virtual-in-" : "virtual-out-") + juce::String (s.nextPortNumber++);
    s.ports.push_back ({ name, identifier, isInput });
    return identifier;
}

juce::String VirtualMidiBackend::addInput (const juce::String& name)  { return addPort (*shared, name, true); }
juce::String VirtualMidiBackend::addOutput (const juce::String& name) { return addPort (*shared, name, false); }

void VirtualMidiBackend::removePort (const juce::String& identifier)
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    auto& ports = shared->ports;
    ports.erase (std::remove_if (ports.begin(), ports.end(),
                                 [&] (const PortRecord& p) { return p.identifier == identifier; }),
                 ports.end());
}

VirtualMidiBackend::DevicePorts VirtualMidiBackend::addDevice (const juce::String& name, Responder responder)
{
    DevicePorts device { addInput (name), addOutput (name) };
    connect (device.output, device.input, std::move (responder));
    return device;
}

void VirtualMidiBackend::removeDevice (const DevicePorts& device)
{
    removePort (device.input);
    removePort (device.output);
}

void VirtualMidiBackend::connect (const juce::String& outputIdentifier, const juce::String& inputIdentifier, Responder responder)
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    shared->routes[outputIdentifier] = { inputIdentifier, std::move (responder) };
}

void VirtualMidiBackend::setResponder (const juce::String& outputIdentifier, Responder responder)
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    shared->routes[outputIdentifier].responder = std::move (responder);
}

void VirtualMidiBackend::sendFromDevice (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    shared->queue ({ inputIdentifier, message, {} });
}

void VirtualMidiBackend::failNextOpen (const juce::String& identifier)
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    shared->failingOpens.add (identifier);
}

std::vector<VirtualMidiBackend::SentMessage> VirtualMidiBackend::getSentMessages() const
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    return shared->sent;
}

int VirtualMidiBackend::getNumSentMessages() const
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    return (int) shared->sent.size();
}

void VirtualMidiBackend::clearSentMessages()
{
    std::lock_guard<std::mutex> sl (shared->mutex);
    shared->sent.clear();
}

int VirtualMidiBackend::getNumStartedInputs() const
{
    std::vector<std::shared_ptr<InputEndpoint>> endpoints;
    {
        std::lock_guard<std::mutex> sl (shared->mutex);
        endpoints = shared->endpoints;
    }

    int started = 0;
    for (auto& e : endpoints)
    {
        const juce::ScopedLock dl (e->deliveryLock);
        started += (e->alive && e->started) ? 1 : 0;
    }
    return started;
}

static juce::Array<juce::MidiDeviceInfo> listPorts (VirtualMidiBackend::Shared& s, bool isInput)
{
    std::lock_guard<std::mutex> sl (s.mutex);
    juce::Array<juce::MidiDeviceInfo> list;

    for (auto& p : s.ports)
        if (p.isInput == isInput)
            list.add ({ p.name, p.identifier });

    return list;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getAvailableInputs()  { return listPorts (*shared, true); }
juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getAvailableOutputs() { return listPorts (*shared, false); }

std::unique_ptr<MidiPortBackend::InputPort> VirtualMidiBackend::openInput (const juce::String& identifier,
                                                                           juce::MidiInputCallback* callback)
{
    std::lock_guard<std::mutex> sl (shared->mutex);

    if (shared->failingOpens.contains (identifier))
    {
        shared->failingOpens.removeString (identifier);
        return {};
    }

    if (! shared->isPresent (identifier, true) || callback == nullptr)
        return {};

    auto endpoint = std::make_shared<InputEndpoint>();
    endpoint->identifier = identifier;
    endpoint->callback = callback;
    shared->endpoints.push_back (endpoint);

    return std::make_unique<VirtualInputPort> (shared, endpoint);
}

std::unique_ptr<MidiPortBackend::OutputPort> VirtualMidiBackend::openOutput (const juce::String& identifier)
{
    std::lock_guard<std::mutex> sl (shared->mutex);

    if (shared->failingOpens.contains (identifier))
    {
        shared->failingOpens.removeString (identifier);
        return {};
    }

    if (! shared->isPresent (identifier, false))
        return {};

    return std::make_unique<VirtualOutputPort> (shared, identifier);
}
