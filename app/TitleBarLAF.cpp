#include "app/TitleBarLAF.h"

#include "BinaryData.h"

namespace
{
    std::unique_ptr<juce::Drawable> picture (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

const juce::StringArray& TitleBarLAF::TitleButton::descriptions()
{
    static const juce::StringArray names { "Close", "Minimize", "Maximize" };
    return names;
}

TitleBarLAF::TitleButton::TitleButton (int type)
    : juce::Button (descriptions()[type == juce::DocumentWindow::closeButton      ? 0
                                   : type == juce::DocumentWindow::minimiseButton ? 1
                                                                                  : 2]),
      buttonType (type)
{
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            normalImage = picture (BinaryData::TitleClose_svg, BinaryData::TitleClose_svgSize);
            overImage = picture (BinaryData::TitleCloseOver_svg, BinaryData::TitleCloseOver_svgSize);
            break;

        case juce::DocumentWindow::minimiseButton:
            normalImage = picture (BinaryData::TitleMinimise_svg, BinaryData::TitleMinimise_svgSize);
            overImage = picture (BinaryData::TitleMinimiseOver_svg, BinaryData::TitleMinimiseOver_svgSize);
            break;

        case juce::DocumentWindow::maximiseButton:
            normalImage = picture (BinaryData::TitleMaximise_svg, BinaryData::TitleMaximise_svgSize);
            overImage = picture (BinaryData::TitleMaximiseOver_svg, BinaryData::TitleMaximiseOver_svgSize);
            break;

        default:
            break;
    }
}

TitleBarLAF::TitleButton::~TitleButton() = default;

void TitleBarLAF::TitleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* image = (highlighted || down) ? overImage.get() : normalImage.get();

    if (image != nullptr)
        image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

TitleBarLAF::TitleBarLAF()
    : titleBarImage (picture (BinaryData::TitleBar_svg, BinaryData::TitleBar_svgSize))
{
}

TitleBarLAF::~TitleBarLAF() = default;

juce::Button* TitleBarLAF::createDocumentWindowButton (int buttonType)
{
    return new TitleButton (buttonType);
}

void TitleBarLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int, int, const juce::Image*, bool)
{
    const juce::Rectangle<int> area (0, 0, w, h);

    if (titleBarImage != nullptr)
        titleBarImage->drawWithin (g, area.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont ((float) h * 0.6f);
    g.drawText ("Mivu" + window.getName(), area, juce::Justification::centred, true);
}

void TitleBarLAF::positionDocumentWindowButtons (juce::DocumentWindow&,
                                                 int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                                 juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                 juce::Button* closeButton, bool)
{
    const int size = (int) (0.5 * titleBarH);
    const int right = titleBarX + titleBarW;
    int x = titleBarX;

    for (auto* button : { closeButton, minimiseButton, maximiseButton })
    {
        if (button == nullptr)
            continue;

        x += juce::jmin (right - x, 6);
        const int width = juce::jmin (right - x, size);
        button->setBounds (x, titleBarY, width, titleBarH);
        x += width;
    }
}
