#include "gui/tutorials/WelcomeHeader.h"

#include "BinaryData.h"

namespace WelcomeScreen
{
    namespace
    {
        std::unique_ptr<juce::Drawable> svg (const char* data, int size)
        {
            return juce::Drawable::createFromImageData (data, (size_t) size);
        }
    }

    WelcomeHeader::WelcomeHeader()
    {
        pairButton.setOpaque (false);
        pairButton.images[0] = svg (BinaryData::HeaderMivu_Black_svg, BinaryData::HeaderMivu_Black_svgSize);
        pairButton.images[1] = svg (BinaryData::HeaderMivu_Yellow_svg, BinaryData::HeaderMivu_Yellow_svgSize);
        pairButton.images[2] = svg (BinaryData::HeaderMivu_Blue_svg, BinaryData::HeaderMivu_Blue_svgSize);
        pairButton.imageIndex = 0;

        background = svg (BinaryData::BGheader_svg, BinaryData::BGheader_svgSize);
        logo = svg (BinaryData::A_LOGO_SETTINGS_svg, BinaryData::A_LOGO_SETTINGS_svgSize);

        addAndMakeVisible (pairButton);
        pairButton.onClick = [this] { uiProperties.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, true); };
    }

    void WelcomeHeader::resized()
    {
        const float w = (float) getWidth(), h = (float) getHeight();

        const float usable = w - std::min (w, rightMarginFraction * w);
        const float logoSize = std::min (usable, 0.5f * h);
        logoArea = { usable - logoSize, 0.0f, logoSize, h };

        const float remaining = usable - logoSize - std::min (usable - logoSize, logoGapFraction * h);
        const float side = std::min (0.5f * h, remaining);
        const int margin = (int) (pairButtonOverhang * h);

        const int left = (int) (remaining - side);
        pairButton.setBounds (left - margin, -margin,
                              std::max (0, (int) remaining - left + 2 * margin),
                              std::max (0, getHeight() + 2 * margin));
    }

    void WelcomeHeader::paint (juce::Graphics& g)
    {
        if (background != nullptr)
            background->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

        if (logo != nullptr && logoArea.getWidth() > 0.0f)
            logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);
    }
}
