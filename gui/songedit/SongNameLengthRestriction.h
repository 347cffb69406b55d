#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a song name within what the library keeps (SongLibrary::fitsAsName:
// 62 characters, under 64 UTF-8 bytes) and free of what a file name cannot
// hold ("/", "\" and control characters): an insertion that would break
// either rule is refused whole, never shortened. So a typed name is never
// cut when it is saved.
class SongNameLengthRestriction : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    // Whether the text can stand in a song's file name.
    static bool isAllowedInName (const juce::String& text);
};
