#include "gui/widgets/CloseButton.h"
#include "gui/widgets/MivuButton.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuEditor.h"
#include "gui/widgets/MivuFonts.h"
#include "gui/widgets/MivuTextButton.h"
#include "tests/gui/PixelChecks.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    int highestAlpha (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    }
}

TEST (MivuFonts, SharedFontsAreMadeOnceFromTheirOwnTypefaces)
{
    // First calls from several threads at once all get the one object.
    std::vector<juce::Font*> seen (6, nullptr);
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back ([&seen, i] { seen[i] = &MivuGUI::MivuFonts::headingFont(); });
        for (auto& t : threads)
            t.join();
    }
    for (auto* font : seen)
        EXPECT_EQ (font, &MivuGUI::MivuFonts::headingFont());

    struct Case { juce::Font& (*get)(); const char* family; const char* style; };
    const Case cases[] = {
        { &MivuGUI::MivuFonts::headingFont, "Josefin Sans", "SemiBold" },
        { &MivuGUI::MivuFonts::bodyFont, "Open Sans", "Light" },
        { &MivuGUI::MivuFonts::bodyFontBold, "Open Sans", "Semibold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style);
        auto& shared = c.get();
        EXPECT_EQ (&shared, &c.get());
        EXPECT_FLOAT_EQ (shared.getExtraKerningFactor(), 0.05f);

        // Not a fallback: the embedded typeface itself.
        ASSERT_NE (shared.getTypefacePtr(), nullptr);
        EXPECT_EQ (shared.getTypefacePtr()->getName(), c.family);
        EXPECT_TRUE (shared.getTypefacePtr()->getStyle().containsIgnoreCase (c.style));

        const float before = shared.getHeight();
        auto copy = shared;
        copy.setHeight (before + 23.0f);
        EXPECT_FLOAT_EQ (shared.getHeight(), before) << "a copy's height leaves the shared font alone";
    }
}

TEST (MivuTextButton, LooksFollowTheTypeTheMouseAndEveryEnclosingPanel)
{
    struct Case
    {
        const char* what;
        MivuGUI::MivuTextButton::ButtonType type;
        bool over;
        bool parentEnabled;
        juce::Colour fill;
    };

    const Case cases[] = {
        { "primary", MivuGUI::MivuTextButton::Primary, false, true, MivuColors::AppBlue },
        { "primary under the mouse", MivuGUI::MivuTextButton::Primary, true, true, MivuColors::AppBlue.brighter (0.3f) },
        { "primary in a disabled panel", MivuGUI::MivuTextButton::Primary, false, false, MivuColors::AppBlue.withAlpha (0.3f) },
        { "secondary", MivuGUI::MivuTextButton::Secondary, false, true, juce::Colours::white.withAlpha ((juce::uint8) 0x4c) },
        { "secondary under the mouse", MivuGUI::MivuTextButton::Secondary, true, true, juce::Colours::white.withAlpha ((juce::uint8) 0x80) },
        { "secondary in a disabled panel", MivuGUI::MivuTextButton::Secondary, false, false, juce::Colours::white.withAlpha (0.3f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component panel;
        MivuGUI::MivuTextButton button (c.type);
        panel.addAndMakeVisible (button);
        button.setBounds (0, 0, 120, 40);
        panel.setEnabled (c.parentEnabled);
        EXPECT_TRUE (button.isEnabled() == c.parentEnabled);
        if (c.over)
            button.setState (juce::Button::buttonOver);

        const auto image = snapshot (button);
        EXPECT_TRUE (mivutest::pixelIs (image, 60, 20, c.fill, 3));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
    }

    // Brighter under the mouse.
    MivuGUI::MivuTextButton primary (MivuGUI::MivuTextButton::Primary);
    primary.setBounds (0, 0, 120, 40);
    const auto normal = snapshot (primary).getPixelAt (60, 20);
    primary.setState (juce::Button::buttonOver);
    EXPECT_GT (snapshot (primary).getPixelAt (60, 20).getBrightness(), normal.getBrightness());
}

TEST (MivuTextButton, TheCaptionFadesWithTheButtonInsideADisabledPanel)
{
    juce::Component panel;
    MivuGUI::MivuTextButton button (MivuGUI::MivuTextButton::Secondary);
    panel.addAndMakeVisible (button);
    button.setButtonText ("DISCARD");
    button.setBounds (0, 0, 140, 40);
    EXPECT_EQ (button.font.getHeight(), 17.0f);
    EXPECT_EQ (button.textMargin, 15);

    // Enabled: opaque white text over the translucent fill.
    EXPECT_EQ (highestAlpha (snapshot (button)), 255);

    // Disabled: text at 0.3 over a fill at 0.3, about 0.51 together.
    panel.setEnabled (false);
    EXPECT_NEAR (highestAlpha (snapshot (button)), 255 * (0.3 + 0.3 * 0.7), 4);
}

TEST (MivuEditor, RightCornersAreSquareUnlessAsked)
{
    // Inside the one-pixel outline, a round corner of 6 leaves at most a
    // trace of anti-aliasing at (1, 1).
    struct Case { bool round; };
    for (const Case c : { Case { false }, Case { true } })
    {
        SCOPED_TRACE (c.round);
        MivuGUI::MivuEditor editor (c.round);
        editor.setBounds (0, 0, 100, 30);
        const auto image = snapshot (editor);

        EXPECT_TRUE (mivutest::pixelIs (image, 50, 15, MivuColors::EditorBg, 1));
        EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 40) << "left corners are always round";
        EXPECT_LT (image.getPixelAt (1, 28).getAlpha(), 40);

        for (auto corner : { juce::Point<int> (98, 1), juce::Point<int> (98, 28) })
        {
            if (c.round)
                EXPECT_LT (image.getPixelAt (corner.x, corner.y).getAlpha(), 40);
            else
                EXPECT_TRUE (mivutest::pixelIs (image, corner.x, corner.y, MivuColors::EditorBg, 1));
        }
    }
}

TEST (CloseButton, IsACrossThatLightsUpUnderTheMouse)
{
    MivuGUI::CloseButton close;
    EXPECT_EQ (close.getName(), "CloseButton");
    EXPECT_EQ (close.getButtonText(), "Close");
    close.setBounds (0, 0, 25, 25);

    EXPECT_NEAR (highestAlpha (snapshot (close)), 0x26, 2);
    EXPECT_EQ (snapshot (close).getPixelAt (2, 2).getAlpha(), 0) << "the cross keeps to the middle 60 %";
    close.setState (juce::Button::buttonOver);
    EXPECT_NEAR (highestAlpha (snapshot (close)), 0xcc, 2);
}

TEST (MivuButton, DrawsThePictureItsIndexNames)
{
    MivuGUI::MivuButton button;
    EXPECT_EQ (button.getName(), "MivuButton");
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    for (size_t i = 0; i < 3; ++i)
    {
        auto square = std::make_unique<juce::DrawablePath>();
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        square->setPath (p);
        square->setFill (colours[i]);
        button.images[i] = std::move (square);
    }

    button.setBounds (0, 0, 60, 30);
    for (juce::uint32 i = 0; i < 3; ++i)
    {
        button.imageIndex = i;
        const auto image = snapshot (button);
        EXPECT_TRUE (mivutest::pixelIs (image, 30, 15, colours[i], 1));
        EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0) << "centred and kept square";
    }
}
