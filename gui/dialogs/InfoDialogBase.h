#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

#include <array>
#include <functional>

// Base of the loop, preset and song information cards: a "LOAD" button on
// the right slot and the places of the title, subtitle, cover, two text
// lines right of the cover and three rows of label and value cells.
class InfoDialogBase : public DialogBase
{
public:
    // A text line right of the cover: its y, x and width in pixels.
    struct TextLine
    {
        int y = 0;
        int x = 0;
        int width = 0;
    };

    InfoDialogBase();
    ~InfoDialogBase() override;

    float bodyTextHeight = 17.0f;
    MivuGUI::MivuTextButton loadButton { MivuGUI::MivuTextButton::Primary };
    // Built for subclasses; the base neither adds nor shows it.
    MivuGUI::MivuTextButton secondaryButton { MivuGUI::MivuTextButton::Secondary };
    std::function<void()> onLoad;
    juce::Rectangle<float> titleArea, subtitleArea, coverArea;
    juce::Font subtitleFont, titleFont;
    juce::Font tagFont;
    TextLine lowerTextLine;
    juce::Font bodyTextFont;
    TextLine upperTextLine;
    juce::Font detailLabelFont;
    juce::Font detailValueFont;
    std::array<juce::Rectangle<float>, 6> detailCells;

    // Asked when the main button is clicked: false when the card's entry has
    // left its library meanwhile. The card then stays open, says so with
    // `goneMessage` above its buttons, keeps its button disabled and runs
    // nothing.
    std::function<bool()> isEntryStillListed;
    juce::String goneMessage;
    bool isEntryGone() const noexcept { return entryGone; }

    // The main button's enabled state as the card's owner wants it; a card
    // whose entry went keeps it disabled.
    void setLoadEnabled (bool shouldBeEnabled);

    void paintOverChildren (juce::Graphics& g) override;
    juce::Rectangle<int> getGoneMessageArea() const;

    // A text line of the card's width narrowed, where it runs level with
    // the close button, to end `closeButtonGap` before it on either side:
    // a long title is cut by its ellipsis, never drawn over the button.
    juce::Rectangle<float> clearOfCloseButton (juce::Rectangle<float> line) const;
    static constexpr float closeButtonGap = 8.0f;

    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.47f; }
    float getRelativeDialogWidth() override { return 0.9f; }

private:
    bool entryGone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoDialogBase)
};
