#include "gui/browsers/NewLoopDialogComponent.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

namespace
{
    std::unique_ptr<MivuGUI::MivuEditor> makeField()
    {
        auto editor = std::make_unique<MivuGUI::MivuEditor> (true);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xe6ffffff));
        editor->setBorder (juce::BorderSize<int> (1));
        return editor;
    }
}

NewLoopDialogComponent::NewLoopDialogComponent (juce::ValueTree list)
    : DialogBase (true),
      imageSelector (juce::Colours::white, MivuColors::EditorBg),
      nameEditor (makeField()),
      tagsEditor (makeField()),
      descriptionEditor (makeField())
{
    loopList.wrap (list);

    descriptionEditor->setMultiLine (true, true);
    descriptionEditor->setReturnKeyStartsNewLine (true);

    for (auto* editor : { nameEditor.get(), tagsEditor.get(), descriptionEditor.get() })
    {
        addAndMakeVisible (*editor);
        fields.push_back (editor);
    }
    addAndMakeVisible (imageSelector);
    fields.push_back (&imageSelector);

    saveButton.setButtonText ("SAVE");
    cancelButton.setButtonText ("CANCEL");
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { setVisible (false); };
}

NewLoopDialogComponent::~NewLoopDialogComponent() = default;

void NewLoopDialogComponent::save()
{
    const auto name = nameEditor->getText();
    if (name.isEmpty())
        return;

    loopList.createNewLoop (name, 8.0, 120.0, "C major", tagsEditor->getText(), descriptionEditor->getText(),
                            imageSelector.image);
    setVisible (false);
}

void NewLoopDialogComponent::resizeDialog (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const int left = (int) (x + 25.0f);
    const int top = (int) (y + 0.2f * h);
    const int fieldWidth = (int) (0.3f * w);

    nameEditor->setBounds (left, top, fieldWidth, formFieldHeight);
    tagsEditor->setBounds (left, top + formFieldHeight + formRowGap, fieldWidth, formFieldHeight);

    const int side = (int) ((float) (top + 2 * formFieldHeight + formRowGap) - (y + 0.2f * h));
    imageSelector.setBounds (left + fieldWidth + 15, top, side, side);

    const int x1 = left + fieldWidth + side + 30;
    descriptionEditor->setBounds (x1, top, (int) (x + w - 15.0f) - x1, side);

    saveButton.setBounds (rightButtonSlot);
    cancelButton.setBounds (leftButtonSlot);
}

void NewLoopDialogComponent::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setFont (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f));
    g.setColour (MivuColors::AppBlue.withAlpha ((juce::uint8) 0xd9));

    for (size_t i = 0; i < fields.size(); ++i)
    {
        const auto b = fields[i]->getBounds();
        const juce::String label = i < paramNames.size() ? juce::String (paramNames[i]) : juce::String();
        g.drawText (label, juce::Rectangle<int> (b.getX() + 5, b.getY() - 17 - 4, b.getWidth(), 17),
                    juce::Justification::centredLeft, true);
    }
}
