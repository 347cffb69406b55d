#pragma once

#include "content/TuningEntry.h"
#include "device/MivuProperties.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/support/TestTrees.h"
#include "tests/support/TreeChangeRecorder.h"

#include <gtest/gtest.h>

#include <memory>

// The edit buffer manager on the application's trees, with a "recording
// engine": a listener on "Mivu" that hears every change, as the engine's own
// wrapper does, and so sees what would be sent to the device.
struct EditBufferRig
{
    EditBufferRig()
    {
        library.init (trees.runtimeRoot, true);
        deviceView.wrap (trees.device());
    }

    void start()
    {
        manager = std::make_unique<SongEditBufferManager>();
        manager->init (trees.persistentRoot, trees.runtimeRoot);
        engine = std::make_unique<mivutest::TreeChangeRecorder> (trees.device());
    }

    juce::ValueTree device() const { return trees.device(); }
    juce::ValueTree buffer() const { return SongEditBufferManager::getEditBufferVT (trees.runtimeRoot); }

    // The device tree's first child of `type` whose `modeProperty` is `mode`.
    juce::ValueTree deviceChild (const juce::Identifier& type, const juce::Identifier& modeProperty,
                                 const juce::String& mode) const
    {
        for (const auto& child : device())
            if (child.hasType (type) && child[modeProperty].toString() == mode)
                return child;
        return {};
    }

    juce::ValueTree bufferMode (const juce::String& mode) const { return SongEntry::getModeChildVT (buffer(), mode); }
    juce::ValueTree bufferTuning() const { return buffer().getChildWithName (TuningEntry::TuningId); }
    juce::ValueTree bufferModeChild (const juce::String& mode, const juce::Identifier& type) const
    {
        return SongEntry::getChildOfMode (buffer(), type, mode);
    }

    // A library song that matches the buffer as it is now, under `name`.
    juce::ValueTree addLibraryCopy (const juce::String& name)
    {
        auto copy = buffer().createCopy();
        copy.setProperty (SongEntry::NamePropertyId, name, nullptr);
        library.getValueTree().appendChild (copy, nullptr);
        return copy;
    }

    int count (const juce::String& prefix) const
    {
        return (int) engine->only ({ prefix.toStdString() }).size();
    }

    mivutest::TestTrees trees;
    SongLibrary library;
    MivuProperties deviceView;
    std::unique_ptr<SongEditBufferManager> manager;
    std::unique_ptr<mivutest::TreeChangeRecorder> engine;

    JUCE_DECLARE_NON_COPYABLE (EditBufferRig)
};

struct EditBufferFixture : ::testing::Test, EditBufferRig
{
};
