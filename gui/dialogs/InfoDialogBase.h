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

    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.47f; }
    float getRelativeDialogWidth() override { return 0.9f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoDialogBase)
};
