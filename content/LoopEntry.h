#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <set>

// One loop's details ("LoopEntry") and a slot for its MIDI content.
class LoopEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier LoopId { "LoopEntry" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier TempoPropertyId { "tempo" };
    inline static const juce::Identifier LengthPropertyId { "length" };
    inline static const juce::Identifier TimeSignaturePropertyId { "timeSignature" };
    inline static const juce::Identifier KeyPropertyId { "key" };
    inline static const juce::Identifier TagListPropertyId { "tagList" };
    inline static const juce::Identifier DescriptionPropertyId { "description" };
    inline static const juce::Identifier CoverImagePropertyId { "coverImage" };

    inline static const juce::String TimeSignatureSeperator { "/" };

    LoopEntry();
    ~LoopEntry() override;

    void setTimeSignature (int numerator, int denominator);
    void setTagList (juce::String tagList);

    // A valid image is cached and stored as PNG text; an invalid one clears
    // the cover.
    void setCoverImage (const juce::Image& image);
    void clearCoverImage();

    // Rebuilds `tags` from "tagList".
    void parseTagList();

    // Numerator and denominator of a time signature text, each read as the
    // C library's atoi reads a number; 0 where there is none.
    static std::pair<int, int> parseTimeSignature (const juce::String& text);

    std::function<void (juce::String)> onNameChange;
    std::function<void (double)> onTempoChange;
    std::function<void (double)> onLengthChange;
    std::function<void (int, int)> onTimeSignatureChange;
    std::function<void (juce::String)> onKeyChange;
    std::function<void (juce::String)> onTagListChange;
    std::function<void (juce::String)> onDescriptionChange;
    std::function<void (juce::Image)> onCoverImageChange;

    std::set<juce::String> tags;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LoopEntry)
};
