#include "app/TitleBarLAF.h"

namespace
{
    std::unique_ptr<juce::Drawable> fromSvg (const juce::String& svg)
    {
        auto xml = juce::parseXML (svg);
        jassert (xml != nullptr);
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }

    juce::String svgOpen (int size)
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (size)
             + "\" height=\"" + juce::String (size) + "\" viewBox=\"0 0 " + juce::String (size)
             + " " + juce::String (size) + "\">";
    }

    const char* const grey = "#6C6C6C";
    const char* const dark = "#2A2A2A";
    const char* const blue = "#1AABE1";
    const char* const white = "#FFFFFF";

    // 20 x 20: a disc with a cross.
    juce::String closePicture (const char* disc, const char* cross)
    {
        return svgOpen (20)
             + "<circle cx=\"10\" cy=\"10\" r=\"10\" fill=\"" + disc + "\"/>"
             + "<path d=\"M6.5 6.5 L13.5 13.5 M13.5 6.5 L6.5 13.5\" stroke=\"" + cross
             + "\" stroke-width=\"2\" stroke-linecap=\"round\" fill=\"none\"/></svg>";
    }

    // 19 x 19: a rounded square with a bar along its bottom.
    juce::String minimisePicture (const char* square, const char* bar)
    {
        return svgOpen (19)
             + "<rect x=\"0\" y=\"0\" width=\"19\" height=\"19\" rx=\"2.2\" ry=\"2.2\" fill=\"" + square + "\"/>"
             + "<rect x=\"4.5\" y=\"12.5\" width=\"10\" height=\"2.2\" fill=\"" + bar + "\"/></svg>";
    }

    // 19 x 19: a rounded square around an inner square.
    juce::String maximisePicture (const char* square, const char* inner)
    {
        return svgOpen (19)
             + "<rect x=\"0\" y=\"0\" width=\"19\" height=\"19\" rx=\"2.2\" ry=\"2.2\" fill=\"" + square + "\"/>"
             + "<rect x=\"5\" y=\"5\" width=\"9\" height=\"9\" fill=\"none\" stroke=\"" + inner
             + "\" stroke-width=\"1.8\"/></svg>";
    }

    const juce::String titleBarPicture =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"667\" height=\"25\" viewBox=\"0 0 667 25\">"
        "<polygon points=\"0,0 667,0 667,25 0,25\" fill=\"#202020\" stroke=\"#6C6C6C\" stroke-width=\"1\"/></svg>";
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
            normalImage = fromSvg (closePicture (grey, dark));
            overImage = fromSvg (closePicture (blue, white));
            break;

        case juce::DocumentWindow::minimiseButton:
            normalImage = fromSvg (minimisePicture (grey, dark));
            overImage = fromSvg (minimisePicture (blue, white));
            break;

        case juce::DocumentWindow::maximiseButton:
            normalImage = fromSvg (maximisePicture (grey, dark));
            overImage = fromSvg (maximisePicture (blue, white));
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
    : titleBarImage (fromSvg (titleBarPicture))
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
