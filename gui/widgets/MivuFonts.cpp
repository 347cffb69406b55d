#include "gui/widgets/MivuFonts.h"

#include "BinaryData.h"

namespace
{
    juce::Font makeFont (const char* data, int size)
    {
        juce::Font font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
        font.setExtraKerningFactor (0.05f);
        return font;
    }
}

namespace MivuGUI::MivuFonts
{
    // Function-local statics: built once, by whichever thread comes first.
    juce::Font& headingFont()
    {
        static juce::Font font = makeFont (BinaryData::JosefinSans_SemiBold_ttf, BinaryData::JosefinSans_SemiBold_ttfSize);
        return font;
    }

    juce::Font& bodyFont()
    {
        static juce::Font font = makeFont (BinaryData::OpenSans_Light_ttf, BinaryData::OpenSans_Light_ttfSize);
        return font;
    }

    juce::Font& bodyFontBold()
    {
        static juce::Font font = makeFont (BinaryData::OpenSans_SemiBold_ttf, BinaryData::OpenSans_SemiBold_ttfSize);
        return font;
    }
}
