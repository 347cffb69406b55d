#include "foundation/ValueTreeFile.h"
#include "foundation/SignalStack.h"

#include "foundation/DebugLog.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/OutsideText.h"

ValueTreeFile::ValueTreeFile()
    : juce::Thread ("ValueTreeFile")
{
}

ValueTreeFile::~ValueTreeFile()
{
    stopTimer();
    tree.removeListener (this);

    if (isThreadRunning())
    {
        // A change made just before quitting must still reach the file: the
        // final snapshot replaces any the writer has not yet taken, as it
        // holds everything that one holds.
        if (firstChange != 0)
            if (auto snapshot = makeSnapshot())
            {
                const juce::ScopedLock sl (lock);
                pendingSnapshot = std::move (snapshot);
            }

        signalThreadShouldExit();
        wakeUp.signal();
        stopThread (5000);
    }
}

void ValueTreeFile::init (juce::ValueTree treeToMirror, juce::File fileToWrite)
{
    startThread (juce::Thread::Priority::normal);
    tree = treeToMirror;
    file = fileToWrite;
    tracking = true;
    tree.addListener (this);
    loadFile();
}

void ValueTreeFile::loadFile()
{
    if (file.getFullPathName().isEmpty())
        return;

    // What an interrupted save of this file left behind.
    SafeFileOperations::removeLeftoverTemporaryFiles (file.getParentDirectory(), [this] (const juce::String& target)
    {
        return target == file.getFileName();
    });

    if (! file.existsAsFile())
        return;

    auto xml = OutsideText::parseXmlFile (file);

    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!");

        // Keep the unreadable file beside the one the next save writes, so
        // whatever it still holds can be recovered by hand.
        juce::File keep;
        const auto moved = SafeFileOperations::moveAside (file, corruptSuffix(), keep);
        if (moved.wasOk())
            DebugLog ("ValueTreeFile", "Kept the unreadable file as \"" + keep.getFullPathName() + "\"");
        else
            DebugLog ("ValueTreeFile", "Failed to keep the unreadable file: " + moved.getErrorMessage());

        return;
    }

    const auto loaded = juce::ValueTree::fromXml (*xml);

    if (! loaded.isValid() || ! tree.isValid())
        return;

    loading = true;
    tree.copyPropertiesAndChildrenFrom (loaded, nullptr);
    loading = false;
}

void ValueTreeFile::noteChange()
{
    if (! tracking || loading)
        return;

    // 0 marks "nothing unsaved", so a change never records the counter's 0.
    const auto now = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());

    if (firstChange == 0)
    {
        startTimer (quietPeriodMs / 2);
        firstChange = now;
    }

    lastChange = now;
}

void ValueTreeFile::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { noteChange(); }
void ValueTreeFile::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)             { noteChange(); }
void ValueTreeFile::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)      { noteChange(); }
void ValueTreeFile::valueTreeChildOrderChanged (juce::ValueTree&, int, int)              { noteChange(); }
void ValueTreeFile::valueTreeRedirected (juce::ValueTree&)                               { noteChange(); }

void ValueTreeFile::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    // Unsigned differences stay right across the counter's wrap.
    if ((juce::uint32) (now - lastChange) < (juce::uint32) quietPeriodMs
        && (juce::uint32) (now - firstChange) < (juce::uint32) maximumDelayMs)
        return;

    const juce::ScopedLock sl (lock);

    if (pendingSnapshot != nullptr)
        return;

    stopTimer();
    pendingSnapshot = makeSnapshot();
    wakeUp.signal();
    firstChange = 0;
}

std::unique_ptr<juce::XmlElement> ValueTreeFile::makeSnapshot() const
{
    if (! tree.isValid())
        return {};

    return tree.createXml();
}

void ValueTreeFile::writeSnapshot (const juce::XmlElement& xml)
{
    const auto result = SafeFileOperations::replaceFileContent (file, xml.toString());

    if (result.failed())
        DebugLog ("ValueTreeFile", "Failed to save settings: " + result.getErrorMessage());
}

void ValueTreeFile::writePendingSnapshot()
{
    std::unique_ptr<juce::XmlElement> snapshot;

    {
        const juce::ScopedLock sl (lock);
        snapshot = std::move (pendingSnapshot);
    }

    if (snapshot != nullptr)
        writeSnapshot (*snapshot);
}

void ValueTreeFile::run()
{
    SignalStack::ensureForThisThread();

    for (;;)
    {
        wakeUp.wait (-1);
        writePendingSnapshot();

        if (threadShouldExit())
        {
            // The destructor's final snapshot may have arrived during the write.
            writePendingSnapshot();
            return;
        }
    }
}
