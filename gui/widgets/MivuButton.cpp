#include "gui/widgets/MivuButton.h"

namespace MivuGUI
{
    MivuButton::MivuButton() : juce::Button ("MivuButton")
    {
        setOpaque (false);
    }

    void MivuButton::paintButton (juce::Graphics& g, bool, bool)
    {
        if (imageIndex < images.size() && images[imageIndex] != nullptr)
            images[imageIndex]->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
}
