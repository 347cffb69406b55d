#pragma once

#include "foundation/QuorLogger.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/UniqueTempFolder.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace fuzzsetup
{
    // Once per process, from LLVMFuzzerInitialize: the fuzzer's thread
    // becomes the message thread and the readers' log lines go nowhere (a
    // reader logs every bad input). `beforeShutdown` runs at exit, before the
    // framework goes.
    inline void startJuce (std::function<void()> beforeShutdown = {})
    {
        juce::initialiseJuce_GUI();

        struct QuietLogger : juce::Logger
        {
            void logMessage (const juce::String&) override {}
        };
        QuorLogger::setCurrentLogger (new QuietLogger());

        // Starting a timer builds JUCE's timer thread, and with it the
        // registry of objects deleted at shutdown, before the handler below
        // is registered: so the registry outlives the handler that empties it.
        {
            struct Nudge : juce::Timer { void timerCallback() override {} } nudge;
            nudge.startTimer (1000);
            nudge.stopTimer();
        }

        static std::function<void()> atExit;
        atExit = std::move (beforeShutdown);
        std::atexit ([]
        {
            if (atExit)
                atExit();
            juce::shutdownJuce_GUI();
        });
    }

    // A folder of this process under the system's temporary folder, emptied
    // for every input and removed at exit.
    inline const juce::File& scratchFolder()
    {
        // Never destroyed, so the exit handler that removes it can use it.
        static const juce::File* folder = []
        {
            auto* made = new juce::File (mivutest::makeUniqueTempFolder ("mivu-fuzz"));
            FUZZ_CHECK (*made != juce::File());
            std::atexit ([] { scratchFolder().deleteRecursively (false); });
            return made;
        }();
        return *folder;
    }

    inline juce::File freshScratchFolder()
    {
        const auto& folder = scratchFolder();
        // Links are removed, never followed.
        folder.deleteRecursively (false);
        FUZZ_CHECK (folder.createDirectory());
        return folder;
    }

    // JUCE deletes a file rather than write it empty; a reader must see the
    // empty file too.
    inline void writeFile (const juce::File& file, const uint8_t* data, size_t size)
    {
        FUZZ_CHECK (size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (data, size));
    }

    inline juce::File writeScratchFile (const juce::String& name, const uint8_t* data, size_t size)
    {
        auto file = freshScratchFolder().getChildFile (name);
        writeFile (file, data, size);
        return file;
    }

    // libFuzzer may hand an empty input as a null pointer.
    inline juce::MemoryBlock bytesOf (const uint8_t* data, size_t size)
    {
        return size == 0 ? juce::MemoryBlock() : juce::MemoryBlock (data, size);
    }

    // MemoryBlock's own comparison hands memcmp null pointers when empty.
    inline bool holds (const juce::MemoryBlock& block, const uint8_t* data, size_t size)
    {
        return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
    }

    // The text a tree is saved as, the way the readers write their files.
    inline juce::String fileTextOf (const juce::ValueTree& tree)
    {
        auto xml = tree.createXml();
        return xml == nullptr ? juce::String() : xml->toString();
    }

    inline juce::ValueTree treeOfText (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml);
    }
}
