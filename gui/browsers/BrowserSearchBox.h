#pragma once

#include "foundation/UiProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The browsers screen's search field. Every keystroke writes the text into
// the "UI" tree's "searchText", which the browsers filter by; the cross and
// Escape empty it. A text another writer puts into "searchText" shows here.
// It keeps the keys only while the browsers screen is in front: a press
// anywhere outside it, or another content view, takes its focus away.
class BrowserSearchBox : public juce::Component, private juce::FocusChangeListener
{
public:
    BrowserSearchBox();
    ~BrowserSearchBox() override;

    void init (juce::ValueTree runtimeRoot);

    // What the field holds; setText writes it on as typing would.
    juce::String getText() const { return editor.getText(); }
    void setText (const juce::String& text);
    void clear() { setText ({}); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    inline static const juce::String placeholder { "Search by name or tag" };
    static constexpr float fontHeight = 16.0f;

    // The cross that empties the field, shown while it holds text.
    class ClearButton : public juce::Button
    {
    public:
        ClearButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    juce::TextEditor editor;
    ClearButton clearButton;
    UiProperties uiProperties;

private:
    // Presses anywhere in the application's windows.
    struct PressWatcher : public juce::MouseListener
    {
        explicit PressWatcher (BrowserSearchBox& b) : box (b) {}
        void mouseDown (const juce::MouseEvent& e) override;
        BrowserSearchBox& box;
    };

    void letGoOfKeys();
    void textEdited();
    void showClearButton();
    void globalFocusChanged (juce::Component*) override { repaint(); }

    PressWatcher pressWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSearchBox)
};
