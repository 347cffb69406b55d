#include "gui/songedit/SongNameLengthRestriction.h"

#include "songs/SongLibrary.h"

bool SongNameLengthRestriction::isAllowedInName (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }

    return true;
}

juce::String SongNameLengthRestriction::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    if (! isAllowedInName (newInput))
        return {};

    auto replaced = editor.getHighlightedRegion();
    if (replaced.isEmpty())
        replaced = juce::Range<int>::emptyRange (editor.getCaretPosition());

    const auto text = editor.getText();
    const auto candidate = text.substring (0, replaced.getStart()) + newInput + text.substring (replaced.getEnd());

    if (! SongLibrary::fitsAsName (candidate))
        return {};

    return newInput;
}
