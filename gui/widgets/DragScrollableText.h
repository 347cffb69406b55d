#pragma once

#include "gui/widgets/VerticalScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A read-only, multi-line text that scrolls by dragging and with the wheel,
// with momentum. The owner sets the editor's font, colours and text, then
// calls resized(). Clicks never reach the text.
class DragScrollableText : public juce::Component
{
public:
    DragScrollableText();
    ~DragScrollableText() override;

    VerticalScrollOverlay scrollOverlay;
    juce::TextEditor editor;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragScrollableText)
};
