#include "gui/widgets/DragScrollableText.h"

DragScrollableText::DragScrollableText()
{
    addAndMakeVisible (scrollOverlay);
    scrollOverlay.setAlwaysOnTop (true);
    scrollOverlay.onPositionChanged = [this] { resized(); };

    editor.setText ({}, false);
    editor.setPasswordCharacter (0);
    addAndMakeVisible (editor);
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (false);
    editor.setViewportIgnoreDragFlag (true);
    // Cancels the editor's own text insets, so the text starts at the top left.
    editor.setBorder (juce::BorderSize<int> (-4, -3, -5, 0));
    editor.setJustification (juce::Justification::topLeft);
}

DragScrollableText::~DragScrollableText() = default;

void DragScrollableText::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    scrollOverlay.setBounds (0, 0, w, h);

    // The editor is as tall as its text and moves up by the scroll position.
    // Its text height depends on its width, so the width comes first.
    editor.setSize (w, editor.getHeight());
    const int contentHeight = juce::jmax (0, editor.getTextHeight());

    int y = 0;
    if (h < contentHeight)
    {
        scrollOverlay.setScrollRange ({ 0.0, (double) (contentHeight - h) });
        y = -(int) scrollOverlay.getScrollPosition();
    }

    editor.setBounds (0, y, w, contentHeight);
}
