#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// How the song operations and the song edit buffer signal each other:
// whether the device's song differs from the library, and two triggers that
// ask the buffer to save itself into the library or to take over a library
// song's details.
class SongEditBufferInterface : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier SongEditBufferInterfaceId { "SongEditBufferInterface" };
    inline static const juce::Identifier EditBufferModifiedPropertyId { "editBufferModified" };
    inline static const juce::Identifier SaveEditBufferToLibraryPropertyId { "saveEditBufferToLibrary" };
    inline static const juce::Identifier LoadMetaDataFromLibraryPropertyId { "loadMetaDataFromLibrary" };

    SongEditBufferInterface();
    ~SongEditBufferInterface() override;

    bool isEditBufferModified() const;

    std::function<void (bool)> onEditBufferModifiedChange;
    std::function<void()> onSaveEditBufferToLibrary;
    std::function<void()> onLoadMetaDataFromLibrary;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (SongEditBufferInterface)
};
