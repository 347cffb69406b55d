#include "gui/browsers/BrowserSearchBox.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

namespace
{
    const juce::Colour textColour { 0xe6ffffff };
    constexpr float corner = 6.0f;

    // The magnifier's square at the field's left.
    juce::Rectangle<float> iconArea (juce::Rectangle<float> box)
    {
        const float side = juce::jmin (14.0f, box.getHeight() - 8.0f);
        return { box.getX() + 10.0f, box.getCentreY() - side / 2.0f, side, side };
    }
}

BrowserSearchBox::ClearButton::ClearButton() : juce::Button ("ClearSearch")
{
    setButtonText ("Clear");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void BrowserSearchBox::ClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat().withSizeKeepingCentre (8.0f, 8.0f);
    juce::Path cross;
    cross.startNewSubPath (b.getTopLeft());
    cross.lineTo (b.getBottomRight());
    cross.startNewSubPath (b.getTopRight());
    cross.lineTo (b.getBottomLeft());

    g.setColour (highlighted || down ? juce::Colours::white : MivuColors::BrowserBackground);
    g.strokePath (cross, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

BrowserSearchBox::BrowserSearchBox()
{
    setName ("BrowserSearchBox");
    // A container of its own, so a window taking the focus does not hand it
    // to this field: it takes keys once clicked.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // The box is drawn here; the editor only holds the text.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                     juce::TextEditor::shadowColourId })
        editor.setColour (id, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::highlightColourId, MivuColors::AppBlue.withAlpha ((juce::uint8) 0x73));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::CaretComponent::caretColourId, MivuColors::AppBlue);
    editor.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (fontHeight));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setIndents (0, 0);
    editor.setBorder ({});
    editor.setMultiLine (false);
    editor.setScrollbarsShown (false);
    editor.setPopupMenuEnabled (false);
    editor.setTextToShowWhenEmpty (placeholder, MivuColors::BrowserBackground);
    editor.setTitle ("Search");
    editor.onTextChange = [this] { textEdited(); };
    editor.onEscapeKey = [this] { clear(); };
    editor.onReturnKey = [this] { editor.giveAwayKeyboardFocus(); };
    addAndMakeVisible (editor);

    clearButton.onClick = [this]
    {
        clear();
        editor.grabKeyboardFocus();
    };
    addChildComponent (clearButton);

    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);
}

BrowserSearchBox::~BrowserSearchBox()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressWatcher);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void BrowserSearchBox::PressWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr && ! box.isParentOf (e.eventComponent) && e.eventComponent != &box)
        box.letGoOfKeys();
}

void BrowserSearchBox::letGoOfKeys()
{
    if (editor.hasKeyboardFocus (false))
        editor.giveAwayKeyboardFocus();
}

void BrowserSearchBox::init (juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    uiProperties.onSearchTextChange = [this] (juce::String text)
    {
        if (text != editor.getText())
        {
            editor.setText (text, false);
            showClearButton();
        }
    };
    uiProperties.onContentViewChange = [this] (juce::String view)
    {
        if (view != UiProperties::ContentViewBrowserString)
            letGoOfKeys();
    };
    uiProperties.startListening();

    const auto stored = uiProperties.getValueTree().getProperty (UiProperties::SearchTextPropertyId).toString();
    editor.setText (stored, false);
    showClearButton();
}

void BrowserSearchBox::setText (const juce::String& text)
{
    if (text == editor.getText())
        return;
    editor.setText (text, false);
    textEdited();
}

void BrowserSearchBox::textEdited()
{
    showClearButton();
    if (uiProperties.isWrapping())
        uiProperties.setValue<juce::String> (editor.getText(), UiProperties::SearchTextPropertyId, false);
}

void BrowserSearchBox::showClearButton()
{
    clearButton.setVisible (editor.getTotalNumChars() > 0);
}

void BrowserSearchBox::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (MivuColors::EditorBg);
    g.fillRoundedRectangle (box, corner);

    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (focused ? MivuColors::AppBlue : MivuColors::BrowserBackground.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (box, corner, focused ? 1.5f : 1.0f);

    // The magnifier: a ring and its handle.
    const auto icon = iconArea (box);
    const float ring = icon.getWidth() * 0.68f;
    juce::Path glass;
    glass.addEllipse (icon.getX(), icon.getY(), ring, ring);
    const float inner = ring * 0.5f * (1.0f + 1.0f / juce::MathConstants<float>::sqrt2);
    glass.startNewSubPath (icon.getX() + inner, icon.getY() + inner);
    glass.lineTo (icon.getRight(), icon.getBottom());
    g.setColour (focused ? juce::Colours::white.withAlpha ((juce::uint8) 0xcc) : MivuColors::BrowserBackground);
    g.strokePath (glass, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void BrowserSearchBox::resized()
{
    auto area = getLocalBounds();
    const auto icon = iconArea (area.toFloat());
    clearButton.setBounds (area.removeFromRight (area.getHeight()));
    area.setLeft ((int) std::ceil (icon.getRight()) + 8);
    editor.setBounds (area);
}
