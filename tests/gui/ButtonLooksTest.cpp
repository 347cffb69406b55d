#include "gui/widgets/CloseButton.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuTextButton.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    using MivuGUI::MivuTextButton;

    // Dialog buttons on a black panel in a real window, one of them inside a
    // disabled sub-panel, and a close button.
    struct Buttons : public juce::Component
    {
        Buttons()
        {
            primary.setButtonText ("LOAD");
            secondary.setButtonText ("DISCARD");
            disabledPrimary.setButtonText ("SAVE");
            addAndMakeVisible (primary);
            addAndMakeVisible (secondary);
            addAndMakeVisible (disabledPanel);
            disabledPanel.addAndMakeVisible (disabledPrimary);
            disabledPanel.setEnabled (false);
            addAndMakeVisible (close);

            primary.setBounds (10, 10, 120, 40);
            secondary.setBounds (10, 70, 120, 40);
            disabledPanel.setBounds (150, 0, 140, 60);
            disabledPrimary.setBounds (10, 10, 120, 40);
            close.setBounds (160, 80, 25, 25);
        }

        MivuTextButton primary { MivuTextButton::Primary };
        MivuTextButton secondary { MivuTextButton::Secondary };
        juce::Component disabledPanel;
        MivuTextButton disabledPrimary { MivuTextButton::Primary };
        MivuGUI::CloseButton close;
    };

    struct ButtonLooks : public testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (mivutest::xdo::available());
            ASSERT_TRUE (window.waitUntilShown());
        }

        // A point of a button's fill away from its text and corners, in the window.
        juce::Point<int> fillPoint (juce::Component& b)
        {
            return buttons.getLocalArea (&b, juce::Rectangle<int> (4, 20, 1, 1)).getPosition();
        }

        juce::Colour pixelAfterHovering (juce::Component& hover, juce::Component& read)
        {
            mivutest::xdo::moveTo (window.toScreen (buttons.getLocalArea (&hover, hover.getLocalBounds()).getCentre()));
            mivutest::pumpUntilWithX ([&] { return hover.isMouseOver() || ! hover.isEnabled(); }, 3000);
            const auto p = fillPoint (read);
            return window.captureSettled().getPixelAt (p.x, p.y);
        }

        Buttons buttons;
        mivutest::ScreenTestWindow window { buttons, 300, 120 };
    };
}

TEST_F (ButtonLooks, EachTypeShowsItsFillAtRestUnderTheMouseAndDisabled)
{
    const auto black = juce::Colours::black;
    struct Case { const char* what; juce::Component* hover; juce::Component* read; juce::Colour expected; };
    const Case cases[] = {
        { "primary at rest", &buttons.close, &buttons.primary, MivuColors::AppBlue },
        { "primary under the mouse, brightened by 0.3", &buttons.primary, &buttons.primary, juce::Colour (0xff51c1ec) },
        { "secondary at rest", &buttons.close, &buttons.secondary, mivutest::composite (black, juce::Colours::white.withAlpha ((juce::uint8) 0x4c)) },
        { "secondary under the mouse", &buttons.secondary, &buttons.secondary, mivutest::composite (black, juce::Colours::white.withAlpha ((juce::uint8) 0x80)) },
        { "primary in a disabled panel", &buttons.close, &buttons.disabledPrimary, mivutest::composite (black, MivuColors::AppBlue, 0.3f) },
        { "primary in a disabled panel, the mouse over it", &buttons.disabledPrimary, &buttons.disabledPrimary, mivutest::composite (black, MivuColors::AppBlue, 0.3f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_LE (mivutest::colourDistance (pixelAfterHovering (*c.hover, *c.read), c.expected), 2)
            << pixelAfterHovering (*c.hover, *c.read).toDisplayString (true);
    }

    // The text follows the alpha too: white at 0.3 over the dimmed fill.
    const auto picture = window.captureSettled();
    const auto dimText = mivutest::composite (mivutest::composite (black, MivuColors::AppBlue, 0.3f), juce::Colours::white, 0.3f);
    const auto textArea = buttons.getLocalArea (&buttons.disabledPrimary, buttons.disabledPrimary.getLocalBounds().reduced (20, 8));
    EXPECT_GT (mivutest::countPixels (picture, textArea, dimText, 12), 5);
    EXPECT_EQ (mivutest::countPixels (picture, textArea, juce::Colours::white, 60), 0);
}

TEST_F (ButtonLooks, TheCloseCrossFillsTheMiddleSixtyPercent)
{
    mivutest::xdo::moveTo (window.toScreen ({ 290, 110 }));
    const auto origin = buttons.close.getPosition();

    auto crossBounds = [&] (const juce::Image& picture)
    {
        juce::Rectangle<int> lit;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                if (picture.getPixelAt (origin.x + x, origin.y + y).getBrightness() > 0.05f)
                    lit = lit.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : lit.getUnion ({ x, y, 1, 1 });
        return lit;
    };

    // Faint at rest, white at 0xcc under the mouse; the cross runs (5, 5) to (20, 20) either way.
    const auto faint = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (faint, origin.x + 12, origin.y + 12, mivutest::composite (juce::Colours::black, juce::Colours::white.withAlpha ((juce::uint8) 0x26)), 6));

    mivutest::xdo::moveTo (window.toScreen (origin + juce::Point<int> (12, 12)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return buttons.close.isMouseOver(); }, 3000));
    const auto lit = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (lit, origin.x + 12, origin.y + 12, mivutest::composite (juce::Colours::black, juce::Colours::white.withAlpha ((juce::uint8) 0xcc)), 12));

    for (const auto& picture : { faint, lit })
    {
        const auto bounds = crossBounds (picture);
        EXPECT_NEAR (bounds.getX(), 5, 1);
        EXPECT_NEAR (bounds.getY(), 5, 1);
        EXPECT_NEAR (bounds.getRight(), 20, 1);
        EXPECT_NEAR (bounds.getBottom(), 20, 1);
    }
    EXPECT_EQ (buttons.close.getName(), "CloseButton");
    EXPECT_EQ (buttons.close.getButtonText(), "Close");
}
