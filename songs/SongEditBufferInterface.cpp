#include "songs/SongEditBufferInterface.h"

SongEditBufferInterface::SongEditBufferInterface()
    : ValueTreeWrapper (SongEditBufferInterfaceId)
{
}

SongEditBufferInterface::~SongEditBufferInterface() = default;

bool SongEditBufferInterface::isEditBufferModified() const
{
    return readValue<bool> (valueTree, EditBufferModifiedPropertyId);
}

void SongEditBufferInterface::initValueTree()
{
    setValue<bool> (false, EditBufferModifiedPropertyId, false);
}

void SongEditBufferInterface::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    if (id == EditBufferModifiedPropertyId)
        dispatchValue (onEditBufferModifiedChange, tree, id);
    else if (id == SaveEditBufferToLibraryPropertyId)
        dispatchTrigger (onSaveEditBufferToLibrary);
    else if (id == LoadMetaDataFromLibraryPropertyId)
        dispatchTrigger (onLoadMetaDataFromLibrary);
}
