#include "gui/firmware/IconElement.h"

#include "BinaryData.h"

namespace
{
    std::unique_ptr<juce::Drawable> iconFor (IconElement::IconType type)
    {
        switch (type)
        {
            case IconElement::play:
                return juce::Drawable::createFromImageData (BinaryData::PlayIcon_svg, (size_t) BinaryData::PlayIcon_svgSize);
            case IconElement::upRightArrow:
                return juce::Drawable::createFromImageData (BinaryData::UpRightArrow_svg, (size_t) BinaryData::UpRightArrow_svgSize);
            case IconElement::download:
            default:
                return juce::Drawable::createFromImageData (BinaryData::DownloadIcon_svg, (size_t) BinaryData::DownloadIcon_svgSize);
        }
    }
}

IconElement::IconElement (const IconType& type) : iconType (type), icon (iconFor (type)) {}

IconElement::~IconElement() = default;

float IconElement::insetFor (IconType type, float height)
{
    switch (type)
    {
        case play:         return 0.18f * height;
        case upRightArrow: return 0.25f * height;
        case download:
        default:           return 1.0f;
    }
}

void IconElement::paint (juce::Graphics& g)
{
    if (icon == nullptr)
        return;

    const float m = insetFor (iconType, (float) getHeight());
    const juce::Rectangle<float> area (m, m, juce::jmax (0.0f, (float) getWidth() - 2.0f * m),
                                       juce::jmax (0.0f, (float) getHeight() - 2.0f * m));
    icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

float IconElement::getWidthOverHeight()
{
    return widthOverHeightOf (icon.get());
}

void IconElement::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
