#pragma once

#include "content/ChildListWrapper.h"

// Loops gathered by mode: one "LoopList" per mode of the mode table. Held
// in memory only, for the run: there is no loop file. Nothing here makes the
// library; its owner, the application object, binds one with
// init (runtimeRoot, true) at start-up, as it binds the tuning library, so
// that new loops are kept and the loop browsers find them.
class LoopLibrary : public ChildListWrapper
{
public:
    inline static const juce::Identifier LoopLibraryId { "LoopLibrary" };
    inline static const juce::Identifier LocationPropertyId { "location" };

    // Defined for the file formats of loops and sounds, which nothing reads
    // or writes.
    inline static const juce::String loopFileExtension { ".loop" };
    inline static const juce::String soundFileExtension { ".sound" };
    inline static const juce::Identifier SoundLibraryId { "SoundLibrary" };
    inline static const juce::Identifier SoundLibraryLocationPropertyId { "location" };
    inline static const juce::Identifier SoundListId { "SoundList" };
    inline static const juce::Identifier SoundListModePropertyId { "mode" };
    inline static const juce::Identifier SoundEntryId { "SoundEntry" };
    inline static const juce::Identifier SoundEntryNamePropertyId { "name" };

    LoopLibrary();
    ~LoopLibrary() override;

    std::function<void (juce::String)> onLocationChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LoopLibrary)
};
