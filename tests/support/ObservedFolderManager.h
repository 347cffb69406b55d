#pragma once

#include "tests/support/PumpUntil.h"

#include <juce_events/juce_events.h>

#include <atomic>

#include <map>
#include <mutex>
#include <set>

namespace mivutest
{
    // A preset or song folder manager that notes where its hooks run and how
    // often each file name has been looked at, so a test can wait for whole
    // passes of the real monitor thread. Everything else is the manager's.
    template <typename Manager>
    class ObservedFolderManager : public Manager
    {
    public:
        ~ObservedFolderManager() override { this->stopMonitoring(); }

        // How many passes have looked at a file of this name (in any folder).
        int looksAt (const juce::String& fileName)
        {
            std::lock_guard<std::mutex> l (mutex);
            return looked[fileName];
        }

        // Pumps the message loop until `passes` more passes have looked at
        // the file. Each pass is a walk of every folder asked for, a second
        // after the last as the thread paces them, since a folder told of
        // its changes is not walked on its own for a while.
        bool waitForPasses (const juce::String& fileName, int passes, int timeoutMs = 10000)
        {
            for (int i = 0; i < passes; ++i)
            {
                const auto target = looksAt (fileName) + 1;
                this->requestWalk();

                if (! pumpUntil ([&] { return looksAt (fileName) >= target; }, timeoutMs))
                    return false;
            }

            return true;
        }

        std::set<juce::String> hookThreadNames()
        {
            std::lock_guard<std::mutex> l (mutex);
            return hookThreads;
        }

        int listenerCallsOffTheMessageThread() const { return offMessageThread; }
        int listenerCalls() const { return listenerCount; }

    protected:
        bool isDesiredFile (juce::File file) override
        {
            noteHook();
            {
                std::lock_guard<std::mutex> l (mutex);
                ++looked[file.getFileName()];
            }
            return Manager::isDesiredFile (file);
        }

        juce::ValueTree addEntry (int id, juce::File file) override
        {
            noteHook();
            return Manager::addEntry (id, file);
        }

        void removeEntry (int id, juce::String name, juce::String uuid) override
        {
            noteHook();
            Manager::removeEntry (id, name, uuid);
        }

        void updateEntryStructure (int id, juce::ValueTree entry) override
        {
            noteHook();
            Manager::updateEntryStructure (id, entry);
        }

        void ensureInternalNameMatchesFileName (int id, juce::ValueTree entry, juce::String fileName) override
        {
            noteHook();
            Manager::ensureInternalNameMatchesFileName (id, entry, fileName);
        }

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
        {
            noteListener();
            Manager::valueTreePropertyChanged (tree, id);
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
        {
            noteListener();
            Manager::valueTreeChildAdded (parent, child);
        }

        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override
        {
            noteListener();
            Manager::valueTreeChildRemoved (parent, child, index);
        }

    private:
        void noteHook()
        {
            // The system's thread name is cut at 15 characters; juce's is whole.
            auto* thread = juce::Thread::getCurrentThread();
            std::lock_guard<std::mutex> l (mutex);
            hookThreads.insert (thread != nullptr ? thread->getThreadName() : juce::String ("(not a juce thread)"));
        }

        void noteListener()
        {
            ++listenerCount;
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
        }

        std::mutex mutex;
        std::map<juce::String, int> looked;
        std::set<juce::String> hookThreads;
        std::atomic<int> offMessageThread { 0 }, listenerCount { 0 };
    };
}

