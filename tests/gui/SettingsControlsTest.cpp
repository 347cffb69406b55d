#include "device/MivuProperties.h"
#include "gui/settings/InfoButton.h"
#include "gui/settings/MidiModeSelector.h"
#include "gui/settings/MivuConnectionComponent.h"
#include "gui/settings/PitchBendRangeComponent.h"
#include "gui/settings/SettingsBatteryStateComponent.h"
#include "gui/settings/SettingsEntry.h"
#include "gui/settings/SettingsToggleButton.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // A control that only records what reaches it.
    struct RecordingControl : public SettingEntryComponentElement
    {
        explicit RecordingControl (float r = -1.0f) : ratio (r) {}
        float getWidthOverHeight() override { return ratio; }
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }

        float ratio;
        int downs = 0, ups = 0;
    };

    juce::Point<int> centreIn (juce::Component& parent, juce::Component& c)
    {
        return parent.getLocalArea (&c, c.getLocalBounds()).getCentre();
    }
}

TEST (SettingsEntry, PlacesItsControlByLayoutAndShape)
{
    struct Case { const char* what; SettingsEntry::Layout layout; float ratio; juce::Rectangle<int> row;
                  juce::Rectangle<int> control, label; };
    const Case cases[] = {
        { "inline, no shape", SettingsEntry::inlineControl, -1.0f, { 0, 0, 280, 50 }, { 205, 13, 75, 50 }, { 5, 0, 195, 50 } },
        { "inline, twice as wide as high", SettingsEntry::inlineControl, 2.0f, { 0, 0, 280, 50 }, { 230, 13, 50, 25 }, { 5, 0, 195, 50 } },
        { "wide", SettingsEntry::wideControl, -1.0f, { 0, 0, 600, 50 }, { 225, 5, 375, 50 }, { 5, 0, 215, 50 } },
        { "wide, indented by 20", SettingsEntry::wideControl, -1.0f, { 20, 0, 600, 50 }, { 245, 5, 355, 50 }, { 5, 0, 235, 50 } },
        { "narrower than its control", SettingsEntry::inlineControl, -1.0f, { 0, 0, 60, 50 }, { 0, 13, 60, 50 }, { 5, 0, 0, 50 } },
        { "label area of 10", SettingsEntry::inlineControl, -1.0f, { 0, 0, 85, 50 }, { 10, 13, 75, 50 }, { 5, 0, 0, 50 } },
        { "label area of 11", SettingsEntry::inlineControl, -1.0f, { 0, 0, 86, 50 }, { 11, 13, 75, 50 }, { 5, 0, 1, 50 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingControl control (c.ratio);
        SettingsEntry row (&control, true, c.layout, "Label");
        juce::Component parent;
        parent.setSize (1000, 100);
        parent.addAndMakeVisible (row);
        row.setBounds (c.row);
        EXPECT_EQ (control.getBounds(), c.control);
        EXPECT_EQ (row.elementBounds, c.control);
        EXPECT_EQ (row.labelBounds, c.label);
        EXPECT_EQ (control.getParentComponent(), &row);
    }

    SettingsEntry bare (nullptr, true, SettingsEntry::inlineControl, "Nothing");
    bare.setSize (280, 50);
    EXPECT_EQ (bare.labelBounds, juce::Rectangle<int> (5, 0, 195, 50)) << "the control's box is kept free";
}

TEST (SettingsEntry, PassesPressesToItsControlOnlyWhenAskedTo)
{
    ASSERT_TRUE (mivutest::xdo::available());

    juce::Component strip;
    RecordingControl forwarded, kept;
    SettingsEntry forwarding (&forwarded, true, SettingsEntry::inlineControl, "Forwarding");
    SettingsEntry keeping (&kept, false, SettingsEntry::inlineControl, "Keeping");
    SettingsEntry empty (nullptr, true, SettingsEntry::inlineControl, "Empty");
    strip.addAndMakeVisible (forwarding);
    strip.addAndMakeVisible (keeping);
    strip.addAndMakeVisible (empty);
    forwarding.setBounds (0, 0, 280, 50);
    keeping.setBounds (0, 50, 280, 50);
    empty.setBounds (0, 100, 280, 50);

    mivutest::ScreenTestWindow window (strip, 280, 150);
    ASSERT_TRUE (window.waitUntilShown());

    for (int y : { 25, 75, 125 })
        ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 60, y })));
    mivutest::pumpUntilWithX ([&] { return forwarded.ups == 1; });

    EXPECT_EQ (forwarded.downs, 1);
    EXPECT_EQ (forwarded.ups, 1);
    EXPECT_EQ (kept.downs, 0);
    EXPECT_EQ (kept.ups, 0);

    // The label brightens under the pointer.
    ASSERT_TRUE (mivutest::xdo::moveTo (window.toScreen ({ 60, 75 })));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return keeping.hovered; }));
    EXPECT_FALSE (forwarding.hovered);
    const auto picture = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (picture, keeping.labelBounds + keeping.getPosition(), juce::Colours::white, 25), 5);
    EXPECT_EQ (mivutest::countPixels (picture, forwarding.labelBounds + forwarding.getPosition(), juce::Colours::white, 25), 0)
        << "white at 0xb2 when the pointer is elsewhere";
}

TEST (SettingsSelectors, TakeTheirSharesOfTheWidth)
{
    MidiModeSelector midi;
    midi.setSize (600, 50);
    const juce::Rectangle<int> midiButtons[] = { { 1, 1, 118, 48 }, { 121, 1, 238, 48 }, { 361, 1, 238, 48 } };
    ASSERT_EQ (midi.buttons.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (midi.buttons[i]->getBounds(), midiButtons[i]) << i;

    MivuConnectionComponent connection;
    connection.setSize (600, 50);
    ASSERT_EQ (connection.buttons.size(), 2u);
    EXPECT_EQ (connection.buttons[0]->getBounds(), juce::Rectangle<int> (1, 1, 118, 48));
    EXPECT_EQ (connection.buttons[1]->getBounds(), juce::Rectangle<int> (121, 1, 238, 48));
    EXPECT_EQ (600 - (connection.buttons[1]->getRight() + 1), 240) << "the right 40 % stays empty";

    // Too small to draw: empty boxes, nothing negative.
    midi.setSize (10, 2);
    EXPECT_EQ (midi.buttons[0]->getBounds(), juce::Rectangle<int> (1, 1, 0, 0));
    EXPECT_EQ (midi.buttons[1]->getBounds(), juce::Rectangle<int> (3, 1, 2, 0));

    PitchBendRangeComponent range;
    range.setSize (450, 60);
    ASSERT_EQ (range.buttons.size(), 4u);
    for (auto& b : range.buttons)
    {
        EXPECT_EQ (b->getWidth(), 51);
        EXPECT_EQ (b->getHeight(), 51);
    }
    EXPECT_EQ (range.buttons.front()->getX(), 0);
    EXPECT_EQ (range.buttons.back()->getRight(), 450);
    ASSERT_EQ (range.lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (range.lines[i].getStartX(), (float) range.buttons[i]->getRight());
        EXPECT_FLOAT_EQ (range.lines[i].getEndX(), (float) range.buttons[i + 1]->getX());
        EXPECT_FLOAT_EQ (range.lines[i].getStartY(), (float) (range.buttons[0]->getY() + 51 / 2));
    }

    // Names the settings list and the tests look buttons up by.
    EXPECT_EQ (midi.buttons[1]->getName(), "MidiModeButtonSingle_channel");
    EXPECT_EQ (midi.buttons[2]->getName(), "MidiModeButtonChannel-per-part");
    EXPECT_EQ (connection.buttons[1]->getName(), "MivuConnectionButtonBluetooth_LE_MIDI");
    EXPECT_EQ (range.buttons[1]->getName(), "RangeButton25%");
    EXPECT_EQ (range.buttons[3]->text, "100%");
}

namespace
{
    // The three selectors stacked in a real window, every report recorded.
    struct Selectors : public testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (mivutest::xdo::available());
            midi.onModeChanged = [this] (MivuProperties::MidiMode m) { modes.push_back ((int) m); };
            connection.onCommTypeChanged = [this] (CommType t) { types.push_back ((int) t); };
            range.onRangeChanged = [this] (int v) { ranges.push_back (v); };
            panel.addAndMakeVisible (midi);
            panel.addAndMakeVisible (connection);
            panel.addAndMakeVisible (range);
            midi.setBounds (0, 0, 600, 50);
            connection.setBounds (0, 60, 600, 50);
            range.setBounds (75, 120, 450, 60);
            ASSERT_TRUE (window.waitUntilShown());
        }

        bool click (juce::Component& button)
        {
            const int reports = (int) (modes.size() + types.size() + ranges.size());
            return mivutest::xdo::click (window.toScreen (centreIn (panel, button)))
                && mivutest::pumpUntilWithX ([&] { return (int) (modes.size() + types.size() + ranges.size()) > reports; });
        }

        juce::Component panel;
        MidiModeSelector midi;
        MivuConnectionComponent connection;
        PitchBendRangeComponent range;
        std::vector<int> modes, types, ranges;
        mivutest::ScreenTestWindow window { panel, 600, 190 };
    };

    template <typename Buttons>
    std::vector<bool> litButtons (const Buttons& buttons)
    {
        std::vector<bool> lit;
        for (auto& b : buttons)
            lit.push_back (b->getToggleState());
        return lit;
    }
}

TEST_F (Selectors, AClickLightsTheButtonAloneAndReportsItsValue)
{
    struct Click { juce::Component* button; std::vector<int>* reports; int value; };
    const Click clicks[] = {
        { midi.buttons[2].get(), &modes, 0 },
        { midi.buttons[0].get(), &modes, 1 },
        { midi.buttons[1].get(), &modes, 2 },
        { midi.buttons[1].get(), &modes, 2 },  // the lit button reports again
        { connection.buttons[1].get(), &types, 1 },
        { connection.buttons[0].get(), &types, 0 },
        { range.buttons[0].get(), &ranges, 0 },
        { range.buttons[1].get(), &ranges, 12 },
        { range.buttons[2].get(), &ranges, 24 },
        { range.buttons[3].get(), &ranges, 48 },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.button->getName());
        ASSERT_TRUE (click (*c.button));
        EXPECT_EQ (c.reports->back(), c.value);
    }
    EXPECT_EQ (modes.size(), 4u);
    EXPECT_EQ (litButtons (midi.buttons), std::vector<bool> ({ false, true, false }));
    EXPECT_EQ (litButtons (connection.buttons), std::vector<bool> ({ true, false }));
    EXPECT_EQ (litButtons (range.buttons), std::vector<bool> ({ false, false, false, true }));

    // Lit: blue and outlined; unlit: a faint white.
    const auto picture = window.captureSettled();
    const auto lit = centreIn (panel, *midi.buttons[1]) + juce::Point<int> (-100, 0);
    const auto unlit = centreIn (panel, *midi.buttons[2]) + juce::Point<int> (-100, 0);
    EXPECT_TRUE (mivutest::pixelIs (picture, lit.x, lit.y, MivuColors::AppBlue, 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, unlit.x, unlit.y, juce::Colour (0x1a, 0x1a, 0x1a), 2));
    const auto litRange = centreIn (panel, *range.buttons[3]) + juce::Point<int> (0, 18);
    EXPECT_TRUE (mivutest::pixelIs (picture, litRange.x, litRange.y, MivuColors::AppBlue, 2));
}

TEST_F (Selectors, SwitchingOnFromOutsideSelectsAndALitButtonReportsNothing)
{
    midi.buttons[0]->setToggleState (true, juce::sendNotification);
    connection.buttons[1]->setToggleState (true, juce::sendNotification);
    range.buttons[2]->setToggleState (true, juce::sendNotification);
    EXPECT_EQ (modes, std::vector<int> ({ 1 }));
    EXPECT_EQ (types, std::vector<int> ({ 1 }));
    EXPECT_EQ (ranges, std::vector<int> ({ 24 }));

    midi.buttons[0]->setToggleState (true, juce::sendNotification);
    connection.buttons[1]->setToggleState (true, juce::sendNotification);
    range.buttons[2]->setToggleState (true, juce::sendNotification);
    EXPECT_EQ (modes.size(), 1u);
    EXPECT_EQ (types.size(), 1u);
    EXPECT_EQ (ranges.size(), 1u);

    // Another button switched on from outside unlights the first.
    midi.buttons[2]->setToggleState (true, juce::sendNotification);
    EXPECT_EQ (modes, std::vector<int> ({ 1, 0 }));
    EXPECT_EQ (litButtons (midi.buttons), std::vector<bool> ({ false, false, true }));

    // Without a callback a selector only changes its lit button.
    MidiModeSelector silent;
    silent.buttons[1]->setToggleState (true, juce::sendNotification);
    EXPECT_EQ (litButtons (silent.buttons), std::vector<bool> ({ false, true, false }));
}

namespace
{
    // The settings list's part: pending for the given time after each change.
    void ownLikeTheSettingsList (SettingsToggleButton& toggle, int pendingMs, std::vector<bool>& reports)
    {
        toggle.onToggle = [&toggle, pendingMs, &reports] (bool on)
        {
            reports.push_back (on);
            toggle.isPending = true;
            toggle.repaint();
            toggle.startTimer (pendingMs);
        };
    }

    int whitePixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        return mivutest::countPixels (image, area, juce::Colours::white, 20);
    }
}

TEST (SettingsToggleButton, IgnoresClicksWhilePendingAndDrawsItsPictureUpsideDown)
{
    ASSERT_TRUE (mivutest::xdo::available());
    SettingsToggleButton toggle;
    std::vector<bool> reports;
    ownLikeTheSettingsList (toggle, 1000, reports);
    EXPECT_NEAR (toggle.getWidthOverHeight(), 50.0f / 28.0f, 0.01f) << "the pill's 50 x 28";

    mivutest::ScreenTestWindow window (toggle, 106, 60);
    ASSERT_TRUE (window.waitUntilShown());
    const auto centre = window.toScreen ({ 53, 30 });

    // The pictures are turned half a round: off shows its grey knob on the
    // left, on its white knob on the right, each the other way in its file.
    const juce::Colour offKnob (0xffc9cad1);
    auto picture = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (picture, { 0, 0, 53, 60 }, offKnob, 6), 100);
    EXPECT_EQ (mivutest::countPixels (picture, { 53, 0, 53, 60 }, offKnob, 6), 0);

    ASSERT_TRUE (mivutest::xdo::click (centre));
    ASSERT_TRUE (mivutest::xdo::click (centre));
    EXPECT_EQ (reports, std::vector<bool> ({ true }));
    EXPECT_TRUE (toggle.isOn);
    EXPECT_TRUE (toggle.isPending);

    // Pending: the picture at a quarter of its opacity.
    picture = window.captureSettled();
    EXPECT_EQ (whitePixels (picture, { 0, 0, 106, 60 }), 0);
    EXPECT_GT (mivutest::countPixels (picture, { 53, 0, 53, 60 }, mivutest::composite (juce::Colours::black, juce::Colours::white, 0.25f), 6), 100);

    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! toggle.isPending; }, 10000));
    picture = window.captureSettled();
    EXPECT_GT (whitePixels (picture, { 53, 0, 53, 60 }), 100);
    EXPECT_EQ (whitePixels (picture, { 0, 0, 53, 60 }), 0);

    ASSERT_TRUE (mivutest::xdo::click (centre));
    EXPECT_EQ (reports, std::vector<bool> ({ true, false }));

    // Without an owner a click only flips it.
    SettingsToggleButton bare;
    mivutest::ScreenTestWindow bareWindow (bare, 106, 60);
    ASSERT_TRUE (bareWindow.waitUntilShown());
    ASSERT_TRUE (mivutest::xdo::click (bareWindow.toScreen ({ 53, 30 })));
    EXPECT_TRUE (bare.isOn);
    EXPECT_FALSE (bare.isPending);
}

namespace
{
    void writeBattery (mivutest::TestTrees& trees, int percent)
    {
        trees.device().setProperty (MivuProperties::BatteryChargePercentPropertyId, percent, nullptr);
    }
}

TEST (SettingsBatteryState, ShowsTheLevelInItsColourBehindTheMask)
{
    mivutest::TestTrees trees;
    writeBattery (trees, 70);

    SettingsBatteryStateComponent battery;
    battery.init (trees.runtimeRoot);
    EXPECT_FLOAT_EQ (battery.chargePercent, 0.0f) << "the stored level is not read at init";
    EXPECT_NEAR (battery.getWidthOverHeight(), 0.4f, 0.001f);

    mivutest::ScreenTestWindow window (battery, 40, 100);
    ASSERT_TRUE (window.waitUntilShown());

    struct Level { int percent; juce::Colour colour; };
    const Level levels[] = { { 19, juce::Colour (0xffe56f72) }, { 20, juce::Colour (0xfffff545) },
                             { 49, juce::Colour (0xfffff545) }, { 50, juce::Colour (0xff92ea4a) },
                             { 100, juce::Colour (0xff92ea4a) } };
    for (const auto& l : levels)
    {
        SCOPED_TRACE (l.percent);
        const float before = battery.chargePercent;
        writeBattery (trees, l.percent);
        EXPECT_FLOAT_EQ (battery.chargePercent, before) << "posted, not run inside the tree's callback";
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return battery.chargePercent == (float) l.percent; }));
        EXPECT_TRUE (mivutest::pixelIs (window.captureSettled(), 20, 85, l.colour, 2));
    }

    // At 100 the bar runs from 11 to 89; the mask covers its ends.
    auto picture = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (picture, 20, 16, juce::Colour (0xff92ea4a), 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, 2, 50, MivuColors::InfoDialogBackground, 2)) << "the mask around the cell";
    battery.mask.reset();
    EXPECT_EQ (mivutest::boundsOfColour (window.captureSettled(), juce::Colour (0xff92ea4a)), juce::Rectangle<int> (0, 11, 40, 78));

    writeBattery (trees, 0);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return battery.chargePercent == 0.0f; }));
    picture = window.captureSettled();
    EXPECT_TRUE (mivutest::areaIs (picture, { 0, 0, 40, 100 }, juce::Colours::black, 0)) << "no bar at 0";
}

TEST (SettingsBatteryState, AnUpdatePostedBeforeItWentDoesNotRun)
{
    mivutest::TestTrees trees;
    auto battery = std::make_unique<SettingsBatteryStateComponent>();
    battery->init (trees.runtimeRoot);

    // Written from another thread, as the engine does, then the indicator goes.
    std::thread writer ([&] { writeBattery (trees, 42); });
    writer.join();
    battery.reset();
    mivutest::pumpFor (100);

    // A new indicator follows only later changes.
    SettingsBatteryStateComponent next;
    next.init (trees.runtimeRoot);
    mivutest::pumpFor (50);
    EXPECT_FLOAT_EQ (next.chargePercent, 0.0f);
    writeBattery (trees, 43);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return next.chargePercent == 43.0f; }, 5000));
}

TEST (InfoButton, IsARingWithAnIBrightUnderThePointer)
{
    ASSERT_TRUE (mivutest::xdo::available());
    InfoButton info;
    mivutest::ScreenTestWindow window (info, 30, 30);
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::xdo::moveTo (window.toScreen ({ 200, 200 }));

    auto brightest = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    };

    // White at 0.7, opaque white under the pointer; a ring and the letter.
    const auto dim = window.captureSettled();
    EXPECT_NEAR (brightest (dim), 0xb2, 12);
    EXPECT_GT (mivutest::countPixels (dim, { 0, 0, 30, 30 }, juce::Colours::black, 10), 500) << "a thin ring, no disc";
    EXPECT_LT (mivutest::countPixels (dim, { 12, 8, 6, 14 }, juce::Colours::black, 10), 6 * 14) << "the letter in the middle";

    ASSERT_TRUE (mivutest::xdo::moveTo (window.toScreen ({ 15, 15 })));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return info.isOver(); }));
    EXPECT_GT (brightest (window.captureSettled()), 0xb2 + 40);
}

TEST (SettingsRows, AStripOfEveryControlLitAndUnlitLooksFinished)
{
    mivutest::TestTrees trees;

    struct Strip : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (MivuColors::InfoDialogBackground); }
    } strip;

    MidiModeSelector midi;
    MivuConnectionComponent connection;
    PitchBendRangeComponent range;
    SettingsToggleButton soundsOn, vibrationOff;
    SettingsBatteryStateComponent battery;
    midi.buttons[0]->setToggleState (true, juce::sendNotification);
    connection.buttons[1]->setToggleState (true, juce::sendNotification);
    range.buttons[2]->setToggleState (true, juce::sendNotification);
    soundsOn.isOn = true;
    battery.init (trees.runtimeRoot);
    trees.device().setProperty (MivuProperties::BatteryChargePercentPropertyId, 64, nullptr);

    std::vector<std::unique_ptr<SettingsEntry>> rows;
    rows.push_back (std::make_unique<SettingsEntry> (&midi, false, SettingsEntry::wideControl, "MIDI Mode"));
    rows.push_back (std::make_unique<SettingsEntry> (&connection, false, SettingsEntry::wideControl, "Mivu Connection"));
    rows.push_back (std::make_unique<SettingsEntry> (&range, false, SettingsEntry::wideControl, "Pitch Bend Scaling"));
    rows.push_back (std::make_unique<SettingsEntry> (&soundsOn, true, SettingsEntry::inlineControl, "Mivu Sounds"));
    rows.push_back (std::make_unique<SettingsEntry> (&vibrationOff, true, SettingsEntry::inlineControl, "Vibration"));
    rows.push_back (std::make_unique<SettingsEntry> (&battery, false, SettingsEntry::inlineControl, "Battery Status"));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        strip.addAndMakeVisible (*rows[i]);
        rows[i]->setBounds (20, 10 + 60 * (int) i, 600, 50);
    }

    mivutest::ScreenTestWindow window (strip, 640, 380);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return battery.chargePercent == 64.0f; }));
    const auto picture = window.captureSettled();

    // Every label is legible, every lit control shows its blue, the battery its green.
    for (auto& row : rows)
    {
        SCOPED_TRACE (row->label);
        const auto label = row->labelBounds + row->getPosition();
        EXPECT_GT (mivutest::countPixels (picture, label, mivutest::composite (MivuColors::InfoDialogBackground, juce::Colour (0xb2ffffff)), 40), 10);
        EXPECT_FALSE (row->getBounds().getIntersection (row->element->getBounds() + row->getPosition()).isEmpty());
    }
    for (int i : { 0, 1, 2, 3 })
        EXPECT_GT (mivutest::countPixels (picture, rows[(size_t) i]->getBounds(), MivuColors::AppBlue, 4), 100) << i;
    EXPECT_EQ (mivutest::countPixels (picture, rows[4]->getBounds(), MivuColors::AppBlue, 4), 0);
    EXPECT_GT (mivutest::countPixels (picture, rows[5]->getBounds(), juce::Colour (0xff92ea4a), 4), 30) << "a small battery, 64 % full";

    window.keepScreenshot ("rows");
}
