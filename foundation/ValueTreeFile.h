#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// Keeps one property tree mirrored in an XML file. The file is loaded into
// the tree once; afterwards the whole tree is rewritten in the background
// once it has been quiet for a second, or at the latest five seconds after
// the first unsaved change. The snapshot is built on the message thread and
// written by the writer's own thread, so neither waits for the other.
class ValueTreeFile : private juce::ValueTree::Listener,
                      private juce::Timer,
                      private juce::Thread
{
public:
    ValueTreeFile();

    // Writes whatever is still unsaved before the writer thread ends.
    ~ValueTreeFile() override;

    // Starts the writer, begins tracking the tree and loads the file into it.
    void init (juce::ValueTree treeToMirror, juce::File fileToWrite);

    // The suffix of the copy kept of a settings file that did not parse.
    static const char* corruptSuffix() { return ".corrupt"; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override;
    void run() override;
    void timerCallback() override;

    void loadFile();
    void noteChange();
    std::unique_ptr<juce::XmlElement> makeSnapshot() const;
    void writeSnapshot (const juce::XmlElement& xml);
    void writePendingSnapshot();

    juce::ValueTree tree;
    juce::File file;
    int quietPeriodMs = 1000;
    int maximumDelayMs = 5000;
    juce::uint32 lastChange = 0;
    juce::uint32 firstChange = 0;
    bool tracking = false;
    juce::CriticalSection lock;
    std::unique_ptr<juce::XmlElement> pendingSnapshot;
    juce::WaitableEvent wakeUp { false };
    std::atomic<bool> loading { false };

    JUCE_DECLARE_NON_COPYABLE (ValueTreeFile)
};
