#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's palette (0xAARRGGBB). Screens name these; none repeats
// the values. Inline, so every translation unit that includes this header
// sees the colours built before its own statics run.
struct MivuColors
{
    inline static const juce::Colour AppBlue { 0xff1dafe7 };
    inline static const juce::Colour AppPink { 0xfff959f1 };
    inline static const juce::Colour DarkModeBackground { 0xff202128 };
    inline static const juce::Colour HeaderBackground { 0xff202020 };
    inline static const juce::Colour BrowserBackground { 0xff898c9b };
    inline static const juce::Colour BrowserBackgroundGradientTop { 0xff3e414f };
    inline static const juce::Colour BrowserBackgroundGradientBot { 0xff323440 };
    inline static const juce::Colour BrowserTileSelection { 0xffffffff };
    inline static const juce::Colour InfoDialogBackground { 0xff2c2e38 };
    inline static const juce::Colour EditorBg { 0xff3b3d49 };
    inline static const juce::Colour InputFieldBackground { 0xff3b3d49 };
    inline static const juce::Colour SideTabBg { 0xff898c9b };
    inline static const juce::Colour SideTabText { 0xffffffff };
    inline static const juce::Colour popupMenuColor { 0xff29292a };

    MivuColors() = delete;
};
