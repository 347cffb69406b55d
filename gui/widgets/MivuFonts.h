#pragma once

#include <juce_graphics/juce_graphics.h>

namespace MivuGUI::MivuFonts
{
    // The three shared fonts, each made once from its embedded file with an
    // extra kerning of 0.05 and kept for the life of the process. Callers
    // copy one and set their height, or set the height on the shared object
    // right before they draw with it. The first call may come from any thread.
    juce::Font& headingFont();  // Josefin Sans SemiBold
    juce::Font& bodyFont();     // Open Sans Light
    juce::Font& bodyFontBold(); // Open Sans SemiBold
}
