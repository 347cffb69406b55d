#include "gui/dialogs/DeleteDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"
#include "tests/gui/DialogScreen.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    // Cards shown through the host in a real full-window 975 x 665 window.
    struct ConfirmCards : public testing::Test, public mivutest::DialogScreen
    {
        ConfirmCards() : DialogScreen (975, 665) {}
        void SetUp() override { ASSERT_TRUE (window.waitUntilShown()); }
    };
}

TEST_F (ConfirmCards, TwoButtonCardLaysOutItsMessageAndButtons)
{
    auto& card = show (std::make_unique<TwoButtonDialog> ("\"Morning\" already exists in the Browser.",
                                                          TwoButtonDialog::ButtonAction { "GO BACK", [] {} },
                                                          TwoButtonDialog::ButtonAction { "OVERWRITE", [] {} }, nullptr));
    const auto area = card.dialogArea;
    ASSERT_EQ (area.getWidth(), 400.0f);
    ASSERT_FLOAT_EQ (area.getHeight(), 212.0f);

    const int x = juce::roundToInt (area.getX());
    EXPECT_EQ (card.messageView.getBounds(), juce::Rectangle<int> (x + 25, (int) (area.getY() + 40.28f), 350, 84));
    EXPECT_EQ (card.messageView.getY() - (int) area.getY(), 40);

    const float g = 400.0f / 21.0f;
    const int b = (int) ((350.0f - 3.0f * g) * 0.5f);
    EXPECT_EQ (b, 146);
    const int top = card.messageView.getBottom() + (int) (0.125f * 212.0f);
    EXPECT_EQ (card.firstButton.getBounds(), juce::Rectangle<int> (x + 25 + (int) g, top, b, 33));
    EXPECT_EQ (card.secondButton.getBounds(), juce::Rectangle<int> (x + 25 + 2 * (int) g + b, top, b, 33));
    EXPECT_EQ (card.leftButtonSlot, card.firstButton.getBounds());
    EXPECT_EQ (card.rightButtonSlot, card.secondButton.getBounds());
    EXPECT_EQ (card.firstButton.buttonType, MivuGUI::MivuTextButton::Secondary);
    EXPECT_EQ (card.secondButton.buttonType, MivuGUI::MivuTextButton::Primary);
    EXPECT_EQ (card.firstButton.getButtonText(), "GO BACK");
    EXPECT_EQ (card.secondButton.getButtonText(), "OVERWRITE");
    EXPECT_TRUE (card.closeButton.isVisible());
    EXPECT_EQ (card.messageView.editor.getText(), "\"Morning\" already exists in the Browser.");
    EXPECT_EQ (card.messageView.editor.getJustificationType(), juce::Justification::centredTop);

    const auto picture = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (picture, card.secondButton.getBounds(), MivuColors::AppBlue, 6), 1000);
    EXPECT_GT (mivutest::countPixels (picture, card.messageView.getBounds(), juce::Colours::white, 80), 30) << "the message shows";
    window.keepScreenshot ("twoButtonCard");

    // A narrow window: no negative sizes.
    host.setSize (60, 300);
    EXPECT_EQ (card.messageView.getWidth(), 0);
    EXPECT_GE (card.firstButton.getWidth(), 0);
    host.setSize (975, 665);
}

TEST_F (ConfirmCards, ButtonsWithoutAFunctionAreNotShown)
{
    int second = 0;
    auto& only = show (std::make_unique<TwoButtonDialog> ("Notice", TwoButtonDialog::ButtonAction { "FIRST", nullptr },
                                                          TwoButtonDialog::ButtonAction { "OK", [&] { ++second; } }, nullptr));
    EXPECT_EQ (only.firstButton.getParentComponent(), nullptr);
    EXPECT_TRUE (only.firstButton.getButtonText().isEmpty());
    EXPECT_EQ (only.secondButton.getParentComponent(), &only);
    EXPECT_EQ (only.secondButton.getBounds(), only.rightButtonSlot);

    const auto picture = window.captureSettled();
    EXPECT_TRUE (mivutest::areaIs (picture, only.leftButtonSlot.reduced (2), MivuColors::InfoDialogBackground)) << "the left slot stays empty";
    EXPECT_GT (mivutest::countPixels (picture, only.rightButtonSlot, MivuColors::AppBlue, 6), 1000);

    only.setVisible (false);
    auto& bare = show (std::make_unique<TwoButtonDialog> ("Only text", TwoButtonDialog::ButtonAction { "A", nullptr },
                                                          TwoButtonDialog::ButtonAction { "B", nullptr }, nullptr));
    EXPECT_EQ (bare.firstButton.getParentComponent(), nullptr);
    EXPECT_EQ (bare.secondButton.getParentComponent(), nullptr);
    EXPECT_TRUE (bare.closeButton.isVisible());
}

TEST_F (ConfirmCards, TwoButtonCardRunsItsFunctionsThenHides)
{
    ASSERT_TRUE (mivutest::xdo::available());
    std::vector<std::pair<juce::String, bool>> calls; // (what, card visible while it ran)
    TwoButtonDialog* card = nullptr;
    auto make = [&]
    {
        card = &show (std::make_unique<TwoButtonDialog> ("Overwrite?",
            TwoButtonDialog::ButtonAction { "GO BACK", [&] { calls.push_back ({ "first", card->isVisible() }); } },
            TwoButtonDialog::ButtonAction { "OVERWRITE", [&] { calls.push_back ({ "second", card->isVisible() }); } },
            [&] { calls.push_back ({ "close", card->isVisible() }); }));
        window.captureSettled();
    };

    struct Case { const char* what; std::function<juce::Component&()> target; std::vector<std::pair<juce::String, bool>> expected; };
    juce::Component outside;
    const Case cases[] = {
        { "first", [&]() -> juce::Component& { return card->firstButton; }, { { "first", true } } },
        { "second", [&]() -> juce::Component& { return card->secondButton; }, { { "second", true } } },
        { "close", [&]() -> juce::Component& { return card->closeButton; }, { { "close", true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        calls.clear();
        make();
        ASSERT_TRUE (click (c.target()));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }));
        EXPECT_EQ (calls, c.expected);
    }

    // Outside the card: hidden, nothing run.
    calls.clear();
    make();
    mivutest::MouseWatcher watcher (host);
    ASSERT_TRUE (click ({ 15, 15 }));
    ASSERT_TRUE (watcher.waitForUps (1));
    EXPECT_FALSE (card->isVisible());
    EXPECT_TRUE (calls.empty());

    // A function that opens the next card: this one is hidden after it and
    // deleted at the following addDialog.
    juce::Component::SafePointer<TwoButtonDialog> opener;
    TwoButtonDialog* next = nullptr;
    opener = &show (std::make_unique<TwoButtonDialog> ("First", TwoButtonDialog::ButtonAction { "", nullptr },
        TwoButtonDialog::ButtonAction { "NEXT", [&]
        {
            auto d = std::make_unique<TwoButtonDialog> ("Second", TwoButtonDialog::ButtonAction { "", nullptr },
                                                        TwoButtonDialog::ButtonAction { "OK", [] {} }, nullptr);
            next = d.get();
            host.addDialog (d.release());
        } }, nullptr));
    window.captureSettled();
    ASSERT_TRUE (click (opener->secondButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return next != nullptr && opener != nullptr && ! opener->isVisible(); }));
    EXPECT_TRUE (next->isVisible());
    show (std::make_unique<DeleteDialog> ("x", [] {}));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return opener == nullptr; }, 5000));
}

TEST_F (ConfirmCards, DeleteCardAsksAndConfirmsBeforeHiding)
{
    ASSERT_TRUE (mivutest::xdo::available());
    int confirmations = 0;
    bool visibleWhileConfirming = false;
    DeleteDialog* card = nullptr;
    auto make = [&]
    {
        card = &show (std::make_unique<DeleteDialog> ("Morning", [&] { ++confirmations; visibleWhileConfirming = card->isVisible(); }));
        window.captureSettled();
    };

    make();
    EXPECT_FALSE (card->closeButton.isVisible());
    EXPECT_EQ (card->noButton.getButtonText(), "NO");
    EXPECT_EQ (card->yesButton.getButtonText(), "YES");
    EXPECT_EQ (card->noButton.buttonType, MivuGUI::MivuTextButton::Secondary);
    EXPECT_EQ (card->yesButton.buttonType, MivuGUI::MivuTextButton::Primary);

    // Card: min (0.8 x 975, 400) = 400 by 188, centred.
    const auto a = card->dialogArea;
    EXPECT_EQ (a, juce::Rectangle<float> (287.5f, 238.5f, 400.0f, 188.0f));
    const float cx = a.getCentreX();
    EXPECT_EQ (card->firstLine, juce::Rectangle<int> ((int) (a.getX() + 5), (int) (a.getY() + 0.2f * a.getHeight()), 390, 19));
    EXPECT_EQ (card->secondLine.getY(), (int) (a.getY() + 0.2f * a.getHeight() + 19.0f * 1.1f));
    const int top = (int) (a.getY() + 0.7f * a.getHeight()) - 16;
    EXPECT_EQ (card->noButton.getBounds(), juce::Rectangle<int> ((int) (cx - 42.5f - 5.0f) - 42, top, 85, 33));
    EXPECT_EQ (card->yesButton.getBounds(), juce::Rectangle<int> ((int) (42.5f + cx + 5.0f) - 42, top, 85, 33));
    EXPECT_NEAR (card->noButton.getRight(), cx - 5.0f, 1.0f);
    EXPECT_NEAR (card->yesButton.getX(), cx + 5.0f, 1.0f);

    const auto picture = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (picture, card->firstLine, juce::Colours::white, 80), 30);
    EXPECT_GT (mivutest::countPixels (picture, card->secondLine, juce::Colours::white, 80), 30);
    EXPECT_GT (mivutest::countPixels (picture, card->yesButton.getBounds(), MivuColors::AppBlue, 6), 1000);
    window.keepScreenshot ("deleteCard");

    // Outside the card: hidden, never confirmed; "NO" the same.
    mivutest::MouseWatcher watcher (host);
    ASSERT_TRUE (click ({ 15, 15 }));
    ASSERT_TRUE (watcher.waitForUps (1));
    EXPECT_FALSE (card->isVisible());
    make();
    ASSERT_TRUE (click (card->noButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }));
    EXPECT_EQ (confirmations, 0);

    make();
    ASSERT_TRUE (click (card->yesButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }));
    EXPECT_EQ (confirmations, 1);
    EXPECT_TRUE (visibleWhileConfirming) << "confirmed before it hid";
}

TEST_F (ConfirmCards, ALongNameEndsInAnEllipsis)
{
    const juce::String longName = juce::String::repeatedString ("Very long song name ", 6);
    auto& card = show (std::make_unique<DeleteDialog> (longName, [] {}));
    const auto font = MivuGUI::MivuFonts::bodyFont().withHeight (19.0f);
    ASSERT_GT (font.getStringWidthFloat ("delete " + longName + "?"), (float) card.secondLine.getWidth());

    const auto picture = window.captureSettled();
    window.keepScreenshot ("deleteCardLongName");

    // The text fills the line but stays inside it: cut, not overflowing.
    const auto line = card.secondLine;
    EXPECT_GT (mivutest::countPixels (picture, line.withWidth (30), juce::Colours::white, 80), 3) << "starts at the left";
    EXPECT_GT (mivutest::countPixels (picture, line.withTrimmedLeft (line.getWidth() - 30), juce::Colours::white, 80), 3) << "reaches the right";
    const auto outsideRight = juce::Rectangle<int> (line.getRight() + 1, line.getY(), (int) card.dialogArea.getRight() - line.getRight() - 4, line.getHeight());
    EXPECT_EQ (mivutest::countPixels (picture, outsideRight, juce::Colours::white, 80), 0);

    // The first line is the same as with a short name.
    const auto firstLine = card.firstLine;
    juce::Image firstLong = picture.getClippedImage (firstLine);
    card.setVisible (false);
    auto& shortCard = show (std::make_unique<DeleteDialog> ("A", [] {}));
    const auto shortPicture = window.captureSettled();
    ASSERT_EQ (shortCard.firstLine, firstLine);
    const auto firstShort = shortPicture.getClippedImage (shortCard.firstLine);
    int differing = 0;
    for (int y = 0; y < firstLong.getHeight(); ++y)
        for (int x = 0; x < firstLong.getWidth(); ++x)
            differing += mivutest::colourDistance (firstLong.getPixelAt (x, y), firstShort.getPixelAt (x, y)) > 8 ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
