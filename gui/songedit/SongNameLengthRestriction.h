#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a song name below 64 UTF-8 bytes and free of what a file name cannot
// hold ("/", "\" and control characters): an insertion that would break
// either rule is refused whole, never shortened.
class SongNameLengthRestriction : public juce::TextEditor::InputFilter
{
public:
    static constexpr int maxBytes = 64;

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    // Whether the text can stand in a song's file name.
    static bool isAllowedInName (const juce::String& text);
};
