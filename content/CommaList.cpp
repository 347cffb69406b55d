#include "content/CommaList.h"

juce::StringArray CommaList::split (const juce::String& text)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    int start = 0;
    for (int comma; (comma = text.indexOfChar (start, ',')) >= 0; start = comma + 1)
        pieces.add (text.substring (start, comma));
    pieces.add (text.substring (start));
    return pieces;
}

std::set<juce::String> CommaList::toTagSet (const juce::String& text)
{
    std::set<juce::String> tags;
    for (const auto& piece : split (text))
        tags.insert (piece.trim());
    return tags;
}
