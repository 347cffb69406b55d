#include "gui/widgets/HorizontalPopupMenuComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    using Popup = MivuGUI::HorizontalPopupMenuComponent;
    using Items = std::vector<std::pair<int, juce::String>>;

    const juce::Colour hostColour (0xff707070);

    struct HostBackground : public mivutest::LayerTestHost
    {
        void paint (juce::Graphics& g) override { g.fillAll (hostColour); }
    };

    // A tile's menu shown by a host in a real window, the way the main
    // component shows it, with every choice and hiding recorded.
    struct PopupMenu : public testing::Test
    {
        void show (const Items& items, juce::Point<int> anchor = { 200, 40 })
        {
            auto popup = std::make_unique<Popup> (items, [this] (int id)
            {
                chosen.push_back (id);
                visibleWhenChosen = host.activePopup->isVisible();
            });
            host.setActivePopup (popup, anchor);

            auto hostHidden = host.activePopup->onHidden;
            host.activePopup->onHidden = [this, hostHidden] (Popup* p)
            {
                ++hidings;
                hostHidden (p);
            };

            ASSERT_TRUE (window.waitUntilShown());
            ASSERT_TRUE (mivutest::pumpUntil ([this] { return host.popupIsListening(); }, 5000));
        }

        juce::Point<int> centreOf (juce::Component& c) { return host.getLocalArea (&c, c.getLocalBounds()).getCentre(); }

        HostBackground host;
        mivutest::ScreenTestWindow window { host, 400, 200 };
        std::vector<int> chosen;
        bool visibleWhenChosen = false;
        int hidings = 0;
    };

    const Items threeItems { { 1, "Info" }, { 2, "Duplicate" }, { 3, "Delete" } };
}

TEST_F (PopupMenu, IsAStripOfItsButtonsWithSeparatorsBetweenThem)
{
    show (threeItems);
    auto& popup = *host.activePopup;

    int widths = 0;
    for (auto& b : popup.buttons)
        widths += b->getBestWidthForHeight (34);
    EXPECT_EQ (popup.getHeight(), 47);
    EXPECT_EQ (popup.getWidth(), widths);
    EXPECT_EQ (popup.getPosition(), juce::Point<int> (200 - widths / 2, 40)) << "centred on the anchor, its top at it";

    int x = 0;
    for (auto& b : popup.buttons)
    {
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (x, 11, b->getBestWidthForHeight (34), 34));
        x = b->getRight();
    }

    struct Case { Items items; std::vector<bool> dividers; };
    const Case cases[] = {
        { threeItems, { true, true, false } },
        { { { 7, "Info" } }, { false } },
        // A copy of the last item has none either; the same text with another id has one.
        { { { 3, "Delete" }, { 1, "Info" }, { 4, "Delete" }, { 3, "Delete" } }, { false, true, true, false } },
    };
    for (const auto& c : cases)
    {
        Popup p (c.items, nullptr);
        ASSERT_EQ (p.buttons.size(), c.dividers.size());
        for (size_t i = 0; i < c.dividers.size(); ++i)
            EXPECT_EQ (p.buttons[i]->divider, c.dividers[i]) << c.items[i].second << " at " << i;
    }

    // On the screen: the separators are the light lines at the right edges of the first two.
    const auto picture = window.captureSettled();
    const auto origin = popup.getPosition();
    const auto separator = mivutest::composite (MivuColors::popupMenuColor, juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    for (size_t i = 0; i < popup.buttons.size(); ++i)
    {
        const auto b = popup.buttons[i]->getBounds() + origin;
        SCOPED_TRACE (popup.buttons[i]->getButtonText());
        EXPECT_TRUE (mivutest::pixelIs (picture, b.getRight() - 1, b.getY() + 3, i < 2 ? separator : MivuColors::popupMenuColor, 3));
        EXPECT_GT (mivutest::countPixels (picture, b, juce::Colours::white, 60), 5) << "its text shows";
    }
}

TEST_F (PopupMenu, AHundredPixelPopupDrawsItsArrowLeftOfTheCentre)
{
    show ({ { 1, "Info" } });
    auto& popup = *host.activePopup;
    popup.setBounds (50, 60, 100, 47);

    // The path itself: (36, 9), (43, 0), (50, 9).
    EXPECT_EQ (popup.arrow.getBounds(), juce::Rectangle<float> (36.0f, 0.0f, 14.0f, 9.0f));
    EXPECT_TRUE (popup.arrow.contains (43.0f, 1.0f));
    EXPECT_FALSE (popup.arrow.contains (50.0f, 1.0f));

    const auto picture = window.captureSettled();
    auto at = [&] (int x, int y) { return juce::Point<int> (50 + x, 60 + y); };
    struct Probe { int x, y; bool dark; const char* what; };
    const Probe probes[] = {
        { 43, 3, true, "inside the arrow" },
        { 37, 8, true, "the arrow's left foot" },
        { 48, 8, true, "the arrow's right foot" },
        { 38, 2, false, "left of the apex" },
        { 48, 2, false, "right of the apex" },
        { 60, 5, false, "above the body" },
        { 20, 10, true, "the body's top, below the arrow" },
        { 98, 30, true, "the body's right end" },
        { 0, 9, false, "the body's rounded corner" },
    };
    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.what);
        const auto pos = at (p.x, p.y);
        EXPECT_TRUE (mivutest::pixelIs (picture, pos.x, pos.y, p.dark ? MivuColors::popupMenuColor : hostColour, 6));
    }
}

TEST_F (PopupMenu, AClickOnAnItemRunsItThenHidesThePopup)
{
    ASSERT_TRUE (mivutest::xdo::available());
    show (threeItems);
    auto* popup = host.activePopup.get();

    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (*popup->buttons[1]))));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! popup->isVisible(); }));
    EXPECT_EQ (chosen, std::vector<int> ({ 2 }));
    EXPECT_TRUE (visibleWhenChosen) << "the press on its own button did not hide it";
    EXPECT_EQ (hidings, 1);
    EXPECT_FALSE (host.popupIsListening());
    EXPECT_EQ (popup->getParentComponent(), nullptr) << "the host took it out of its children";
}

TEST_F (PopupMenu, AMouseDownAnywhereElseHidesItWithoutChoosing)
{
    ASSERT_TRUE (mivutest::xdo::available());
    show (threeItems);
    auto* popup = host.activePopup.get();

    // Pressing the popup's own body between the buttons and the arrow keeps it.
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (popup->getPosition() + juce::Point<int> (3, 9))));
    mivutest::pumpFor (100);
    EXPECT_TRUE (popup->isVisible());

    ASSERT_TRUE (mivutest::xdo::run ({ "mousemove", juce::String (window.toScreen ({ 20, 180 }).x),
                                       juce::String (window.toScreen ({ 20, 180 }).y), "mousedown", "1" }));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! popup->isVisible(); }));
    ASSERT_TRUE (mivutest::xdo::run ({ "mouseup", "1" }));
    EXPECT_TRUE (chosen.empty());
    EXPECT_EQ (hidings, 1);

    // Each hiding is reported, a later one too.
    popup->setVisible (true);
    popup->setVisible (false);
    EXPECT_EQ (hidings, 2);
}

TEST_F (PopupMenu, AnItemActsOnAPressAndReleaseHoweverShort)
{
    ASSERT_TRUE (mivutest::xdo::available());

    struct Case { const char* what; juce::StringArray between; };
    const Case cases[] {
        { "instant, the pointer moved there in the same breath", {} },
        { "instant after resting there", { "sleep", "0.2" } },
        { "held a while", { "mousedown", "1", "sleep", "0.15" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chosen.clear();
        show (threeItems);
        auto* popup = host.activePopup.get();
        const auto target = window.toScreen (centreOf (*popup->buttons[2]));

        juce::StringArray args { "mousemove", juce::String (target.x), juce::String (target.y) };
        args.addArray (c.between);
        if (! c.between.contains ("mousedown"))
            args.addArray ({ "mousedown", "1" });
        args.addArray ({ "mouseup", "1" });
        ASSERT_TRUE (mivutest::xdo::run (args));

        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! popup->isVisible(); }));
        EXPECT_EQ (chosen, std::vector<int> ({ 3 }));
        // Out of the way for the next popup.
        ASSERT_TRUE (mivutest::xdo::moveTo (window.toScreen ({ 5, 190 })));
        mivutest::pumpFor (50);
    }
}

TEST_F (PopupMenu, AnItemActsEvenWhenItsHoverStateWasLostDuringThePress)
{
    ASSERT_TRUE (mivutest::xdo::available());
    show (threeItems);
    auto* popup = host.activePopup.get();
    auto& item = *popup->buttons[1];
    const auto target = window.toScreen (centreOf (item));

    ASSERT_TRUE (mivutest::xdo::run ({ "mousemove", juce::String (target.x), juce::String (target.y), "mousedown", "1" }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return item.isDown(); }));
    // What a layer reshuffle or a synthesised exit and enter can leave behind.
    item.setState (juce::Button::buttonNormal);
    ASSERT_TRUE (mivutest::xdo::run ({ "mouseup", "1" }));

    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! popup->isVisible(); }));
    EXPECT_EQ (chosen, std::vector<int> ({ 2 }));
}
