#include "content/LoopEntry.h"

#include "content/CommaList.h"
#include "content/MidiSequenceEntry.h"
#include "foundation/CoverImageHelper.h"

#include <cstdlib>

LoopEntry::LoopEntry()
    : ValueTreeWrapper (LoopId)
{
}

LoopEntry::~LoopEntry() = default;

void LoopEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    setValue<double> (0.0, TempoPropertyId, true);
    setValue<double> (0.0, LengthPropertyId, true);
    setTimeSignature (0, 0);
    setValue<juce::String> ({}, KeyPropertyId, true);
    setTagList ({});

    // In the order a new loop's properties are listed; nobody listens yet.
    setValue<juce::String> ({}, CoverImagePropertyId, true);
    setValue<juce::String> ({}, CoverImageHelper::CoverImageHashPropertyId, true);

    MidiSequenceEntry sequence;
    sequence.init ({}, true);
    valueTree.appendChild (sequence.getValueTree(), nullptr);
}

void LoopEntry::processValueTree()
{
    parseTagList();
}

void LoopEntry::setTimeSignature (int numerator, int denominator)
{
    setValue<juce::String> (juce::String (numerator) + TimeSignatureSeperator + juce::String (denominator),
                            TimeSignaturePropertyId, true);
}

void LoopEntry::setTagList (juce::String tagList)
{
    setValue<juce::String> (tagList, TagListPropertyId, true);
    parseTagList();
}

void LoopEntry::setCoverImage (const juce::Image& image)
{
    if (! image.isValid())
    {
        clearCoverImage();
        return;
    }

    // The key goes in first, so a listener of the text finds the cached image.
    const auto text = CoverImageHelper::addCoverImage (valueTree, image);
    setValue<juce::String> (text, CoverImagePropertyId, true);
}

void LoopEntry::clearCoverImage()
{
    // The key goes first: with it still set, a listener of the text would
    // be handed the cached picture of the cover just removed.
    setValue<juce::String> ({}, CoverImageHelper::CoverImageHashPropertyId, true);
    setValue<juce::String> ({}, CoverImagePropertyId, true);
}

void LoopEntry::parseTagList()
{
    tags = CommaList::toTagSet (readValue<juce::String> (valueTree, TagListPropertyId));
}

std::pair<int, int> LoopEntry::parseTimeSignature (const juce::String& text)
{
    const auto leadingInteger = [] (const juce::String& part)
    {
        const auto utf8 = part.toStdString();
        return std::atoi (utf8.c_str());
    };

    const auto separator = text.indexOf (TimeSignatureSeperator);
    const auto denominator = separator < 0 ? 0 : leadingInteger (text.substring (separator + 1));
    return { leadingInteger (text), denominator };
}

void LoopEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == KeyPropertyId)
        dispatchValue (onKeyChange, tree, id);
    else if (id == DescriptionPropertyId)
        dispatchValue (onDescriptionChange, tree, id);
    else if (id == TempoPropertyId)
        dispatchValue (onTempoChange, tree, id);
    else if (id == LengthPropertyId)
        dispatchValue (onLengthChange, tree, id);
    else if (id == TimeSignaturePropertyId)
    {
        if (onTimeSignatureChange)
        {
            const auto [numerator, denominator] = parseTimeSignature (readValue<juce::String> (tree, id));
            onTimeSignatureChange (numerator, denominator);
        }
    }
    else if (id == TagListPropertyId)
    {
        parseTagList();
        dispatchValue (onTagListChange, tree, id);
    }
    else if (id == CoverImagePropertyId)
    {
        if (onCoverImageChange)
            onCoverImageChange (CoverImageHelper::getCoverImage (tree));
    }
}
