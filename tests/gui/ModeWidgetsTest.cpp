#include "device/MivuProperties.h"
#include "gui/widgets/ModeQuantizeIcon.h"
#include "gui/widgets/ModeSelector.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

namespace
{
    void setActiveMode (mivutest::TestTrees& trees, int mode)
    {
        trees.device().setProperty (MivuProperties::ActiveModePropertyId, mode, nullptr);
    }

    int activeMode (mivutest::TestTrees& trees)
    {
        return (int) trees.device()[MivuProperties::ActiveModePropertyId];
    }
}

TEST (ModeSelector, ClicksStepTheActiveModeBetweenDrumsAndLead)
{
    ASSERT_TRUE (mivutest::xdo::available());
    mivutest::TestTrees trees;
    setActiveMode (trees, 0);

    ModeSelector selector;
    selector.init (trees.runtimeRoot);
    mivutest::ScreenTestWindow window (selector, 250, 40);
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::MouseWatcher mouse (selector);

    EXPECT_EQ (selector.previousButton.getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    EXPECT_EQ (selector.nextButton.getBounds(), juce::Rectangle<int> (200, 0, 50, 40));
    EXPECT_EQ (selector.modeLabel.getBounds(), juce::Rectangle<int> (52, 0, 146, 40));

    const auto previous = window.toScreen ({ 25, 20 });
    const auto next = window.toScreen ({ 225, 20 });

    struct Step { juce::Point<int> click; int expected; const char* name; bool previousEnabled; bool nextEnabled; };
    const Step steps[] = {
        { previous, 0, "Drums", false, true },  // "<" is off on Drums: nothing happens
        { next, 1, "Bass", true, true },
        { next, 2, "Chords", true, true },
        { next, 3, "Lead", true, false },
        { next, 3, "Lead", true, false },       // ">" is off on Lead
        { previous, 2, "Chords", true, true },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        const int upsBefore = mouse.ups;
        ASSERT_TRUE (mivutest::xdo::click (s.click));
        ASSERT_TRUE (mouse.waitForUps (upsBefore + 1));
        EXPECT_EQ (activeMode (trees), s.expected);
        EXPECT_EQ (selector.modeLabel.getText(), s.name);
        EXPECT_EQ (selector.previousButton.isEnabled(), s.previousEnabled);
        EXPECT_EQ (selector.nextButton.isEnabled(), s.nextEnabled);
    }

    // The white label text is on the screen.
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), selector.modeLabel.getBounds(), juce::Colours::white, 30), 5);
}

TEST (ModeSelector, OnTheMixerBothButtonsAreEnabledAndDoNothing)
{
    ASSERT_TRUE (mivutest::xdo::available());
    mivutest::TestTrees trees;
    setActiveMode (trees, 4);

    ModeSelector selector;
    selector.init (trees.runtimeRoot);
    EXPECT_EQ (selector.modeLabel.getText(), "Mixer");
    EXPECT_TRUE (selector.previousButton.isEnabled());
    EXPECT_TRUE (selector.nextButton.isEnabled());

    mivutest::ScreenTestWindow window (selector, 250, 40);
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::MouseWatcher mouse (selector);
    for (auto x : { 25, 225 })
    {
        const int upsBefore = mouse.ups;
        ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ x, 20 })));
        ASSERT_TRUE (mouse.waitForUps (upsBefore + 1));
        EXPECT_EQ (activeMode (trees), 4);
    }

    // A change written by the device is followed.
    setActiveMode (trees, 0);
    EXPECT_EQ (selector.modeLabel.getText(), "Drums");
    EXPECT_FALSE (selector.previousButton.isEnabled());
}

TEST (ModeSelector, NarrowLayoutsKeepTheButtonsAndDropTheLabel)
{
    struct Case { int width; juce::Rectangle<int> previous, next, label; };
    const Case cases[] = {
        { 250, { 0, 0, 50, 30 }, { 200, 0, 50, 30 }, { 52, 0, 146, 30 } },
        { 8, { 0, 0, 1, 30 }, { 7, 0, 1, 30 }, { 3, 0, 2, 30 } },
        { 6, { 0, 0, 1, 30 }, { 5, 0, 1, 30 }, { 3, 0, 0, 30 } },
        { 4, { 0, 0, 0, 30 }, { 4, 0, 0, 30 }, { 2, 0, 0, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        ModeSelector selector;
        selector.setSize (c.width, 30);
        EXPECT_EQ (selector.previousButton.getBounds(), c.previous);
        EXPECT_EQ (selector.nextButton.getBounds(), c.next);
        EXPECT_EQ (selector.modeLabel.getBounds(), c.label);
    }
}

TEST (ModeQuantizeIcon, FollowsItsOwnModesQuantizeOnly)
{
    mivutest::TestTrees trees;
    trees.modeSettings ("Bass").setProperty (MivuProperties::ModeSettingsQuantizePropertyId, 2, nullptr);

    ModeQuantizeIcon icon;
    icon.init (MivuMode::bass, trees.persistentRoot, trees.runtimeRoot);
    EXPECT_EQ (icon.getType(), MivuQuantize::groove) << "the current setting shows at once";

    mivutest::ScreenTestWindow window (icon, 40, 40);
    const juce::Colour bassBlue (0xff1dafe7);
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), { 0, 0, 40, 40 }, bassBlue, 2), 30);

    MivuProperties writer;
    writer.wrap (trees.runtimeRoot);

    struct Write { MivuMode::ModeId mode; MivuQuantize::ml_quantizer_mode quantize; MivuQuantize::QuantizeType expected; };
    const Write writes[] = {
        { MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_GRID, MivuQuantize::grid },
        { MivuMode::drums, MivuQuantize::ML_QUANTIZER_MODE_GROOVE, MivuQuantize::grid }, // another mode's change
        { MivuMode::lead, MivuQuantize::ML_QUANTIZER_MODE_OFF, MivuQuantize::grid },
        { MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_OFF, MivuQuantize::off },
        { MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_GROOVE, MivuQuantize::groove },
    };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (juce::String (w.mode) + " := " + juce::String (w.quantize));
        writer.setQuantize (w.mode, w.quantize);
        EXPECT_EQ (icon.getType(), w.expected);
        EXPECT_EQ (icon.hasIcon(), w.expected != MivuQuantize::off);
    }

    // Off draws nothing at all.
    writer.setQuantize (MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_OFF);
    EXPECT_TRUE (mivutest::areaIs (window.captureSettled(), { 0, 0, 40, 40 }, juce::Colours::black, 0));
}

TEST (ModeQuantizeIcon, IsInertBeforeItKnowsItsMode)
{
    mivutest::TestTrees trees;
    ModeQuantizeIcon icon;
    icon.setType (MivuQuantize::grid);
    EXPECT_EQ (icon.getType(), MivuQuantize::off);
    EXPECT_FALSE (icon.hasIcon());

    // Nor does the tree reach it before init.
    MivuProperties writer;
    writer.wrap (trees.runtimeRoot);
    writer.setQuantize (MivuMode::drums, MivuQuantize::ML_QUANTIZER_MODE_GRID);
    EXPECT_FALSE (icon.hasIcon());
}

TEST (ModeQuantizeIcon, EachModeShowsItsOwnColourForGridAndGroove)
{
    for (const auto& mode : MivuMode::modeData)
    {
        if (mode.id > MivuMode::lead)
            continue;

        for (auto type : { MivuQuantize::grid, MivuQuantize::groove })
        {
            SCOPED_TRACE (mode.name + " " + juce::String ((int) type));
            mivutest::TestTrees trees;
            ModeQuantizeIcon icon;
            icon.init (mode.id, trees.persistentRoot, trees.runtimeRoot);
            icon.setType (type);
            ASSERT_TRUE (icon.hasIcon());
            icon.setSize (40, 40);
            EXPECT_GT (mivutest::countPixels (mivutest::snapshotOver (icon, juce::Colours::black), { 0, 0, 40, 40 }, mode.colour, 2), 30);
        }
    }
}
