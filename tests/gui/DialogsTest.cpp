#include "foundation/MivuAppProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/ConnectionOptionsDialog.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/dialogs/InfoDialogBase.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/header/ConnectionButton.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/DialogScreen.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour veil = mivutest::composite (mivutest::dialogHostColour, juce::Colours::white.withAlpha ((juce::uint8) 0xb2));

    // A dialog that counts its dismissals.
    template <typename Base>
    struct Counting : public Base
    {
        using Base::Base;
        void onDialogDismissed() override { ++dismissals; Base::onDialogDismissed(); }
        int dismissals = 0;
    };

    struct PlainDialog : public DialogBase
    {
        explicit PlainDialog (bool dismissable) : DialogBase (dismissable) {}
        void onDialogDismissed() override { ++dismissals; }
        int dismissals = 0;
    };

    template <typename D>
    void layOut (D& dialog, int w, int h)
    {
        dialog.setBounds (0, 0, w, h);
    }
}

TEST (DialogBase, SizesAndCentresItsCardByItsThreeNumbers)
{
    mivutest::TestTrees trees;

    struct Case { const char* what; std::function<std::unique_ptr<DialogBase>()> make; int w, h; juce::Rectangle<float> card; };
    const Case cases[] = {
        { "default, 1000 wide", [] { return std::make_unique<PlainDialog> (true); }, 1000, 700, { 100.0f, 162.0f, 800.0f, 376.0f } },
        { "default, 2000 wide: the maximum", [] { return std::make_unique<PlainDialog> (true); }, 2000, 700, { 575.0f, 150.25f, 850.0f, 399.5f } },
        { "information base, 900 wide", [] { return std::make_unique<InfoDialogBase>(); }, 1000, 700, { 75.0f, 150.25f, 850.0f, 399.5f } },
        { "information base, 800 wide", [] { return std::make_unique<InfoDialogBase>(); }, 800, 700, { 40.0f, 180.8f, 720.0f, 338.4f } },
        { "sync, the maximum", [&] { return std::make_unique<SongSyncDialog> (trees.ui(), nullptr); }, 1000, 700, { 200.0f, 188.0f, 600.0f, 324.0f } },
        { "save, 500 wide", [&] { return std::make_unique<SongSaveDialog> (trees.ui(), nullptr); }, 500, 700, { 62.5f, 265.625f, 375.0f, 168.75f } },
        { "text", [] { return std::make_unique<TextDialog> ("Hello"); }, 1000, 700, { 225.0f, 248.25f, 550.0f, 203.5f } },
        { "connection", [&] { return std::make_unique<ConnectionOptionsDialog> (trees.persistentRoot, trees.ui()); }, 1000, 700, { 225.0f, 248.25f, 550.0f, 203.5f } },
        { "taller than the window", [] { return std::make_unique<PlainDialog> (true); }, 1000, 200, { 100.0f, -88.0f, 800.0f, 376.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto dialog = c.make();
        dialog->setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (dialog->dialogArea, c.card);
    }

    // The standard slots and the close button at 1000 x 700.
    PlainDialog plain (true);
    layOut (plain, 1000, 700);
    EXPECT_EQ (plain.leftButtonSlot, juce::Rectangle<int> (683, 469, 85, 33));
    EXPECT_EQ (plain.rightButtonSlot, juce::Rectangle<int> (778, 469, 85, 33));
    EXPECT_EQ (plain.closeButton.getBounds(), juce::Rectangle<int> (110, 172, 25, 25));
    EXPECT_EQ (plain.formFieldHeight, 36);
    EXPECT_EQ (plain.formRowGap, 45);
    EXPECT_TRUE (plain.defaultCoverImage.isValid());
}

TEST (DialogBase, TheSubclassesPlaceTheirButtonsAndText)
{
    mivutest::TestTrees trees;

    SongSyncDialog sync (trees.ui(), nullptr);
    layOut (sync, 1000, 700);
    EXPECT_EQ (sync.discardButton.getBounds(), juce::Rectangle<int> (320, sync.leftButtonSlot.getY(), 174, 33));
    EXPECT_EQ (sync.saveButton.getBounds(), juce::Rectangle<int> (500, sync.leftButtonSlot.getY(), 180, 33));
    EXPECT_EQ (sync.titleArea, juce::Rectangle<float> (200.0f, 188.0f + 0.15f * 324.0f, 600.0f, 16.5f));
    EXPECT_FLOAT_EQ (sync.bodyArea.getY(), sync.titleArea.getBottom() + 13.0f);
    EXPECT_EQ (sync.discardButton.getButtonText(), "DISCARD SONG");
    EXPECT_EQ (sync.saveButton.getButtonText(), "SAVE TO APP");
    EXPECT_NE (sync.picture, nullptr);

    SongSaveDialog save (trees.ui(), nullptr);
    EXPECT_EQ (save.picture, nullptr);
    EXPECT_EQ (save.titleText, "Those are some great loops!");
    EXPECT_EQ (save.bodyText, "Would you like to save them to this song?");
    EXPECT_FLOAT_EQ (save.titleTop, 0.25f);
    EXPECT_EQ (save.discardButton.getButtonText(), "DISCARD");
    EXPECT_EQ (save.saveButton.getButtonText(), "SAVE");
    ModalSongSaveDialog modal (trees.ui(), nullptr);
    EXPECT_FLOAT_EQ (modal.titleTop, 0.15f);

    // The text view between 21 % and 70 % of the card, "OK" centred on the 70 % line.
    TextDialog text ("Hello");
    layOut (text, 1000, 700);
    const int top = (int) (248.25f + 0.21f * 203.5f), bottom = (int) (248.25f + 0.7f * 203.5f);
    EXPECT_EQ (text.textView.getBounds(), juce::Rectangle<int> (250, top, 500, bottom - top - 20));
    EXPECT_EQ (text.okButton.getBounds(), juce::Rectangle<int> (500 - 42, bottom - 16, 85, 33));
    EXPECT_EQ (text.okButton.getButtonText(), "OK");
    EXPECT_EQ (text.textView.editor.getText(), "Hello");
    layOut (text, 60, 700);
    EXPECT_EQ (text.textView.getWidth(), 0) << "a 48 px card";

    ConnectionOptionsDialog connection (trees.persistentRoot, trees.ui());
    layOut (connection, 1000, 700);
    EXPECT_EQ (connection.connectionSelector.getBounds(), juce::Rectangle<int> (380, (int) (248.25f + 0.35f * 203.5f), 400, 55));
    EXPECT_EQ (connection.okButton.getBounds(), juce::Rectangle<int> (500 - 42, (int) (248.25f + 0.8f * 203.5f) - 16, 85, 33));
    EXPECT_EQ (connection.titleArea, juce::Rectangle<int> (230, (int) (248.25f + 0.15f * 203.5f), 535, 25));

    // The information card at 800 x 700: (40, 180.8, 720, 338.4).
    InfoDialogBase info;
    layOut (info, 800, 700);
    const float X = 40.0f, Y = 180.8f, W = 720.0f, H = 338.4f;
    EXPECT_EQ (info.loadButton.getBounds(), info.rightButtonSlot);
    EXPECT_EQ (info.loadButton.getButtonText(), "LOAD");
    EXPECT_EQ (info.secondaryButton.getParentComponent(), nullptr);
    // The title runs level with the close button (50, 191, 25, 25): it ends
    // 8 px before it, on both sides, so it stays centred on the card.
    EXPECT_EQ (info.closeButton.getBounds(), juce::Rectangle<int> (50, 191, 25, 25));
    EXPECT_EQ (info.titleArea, juce::Rectangle<float> (83.0f, Y + 16.0f, W - 2.0f * 43.0f, 0.13f * H));
    EXPECT_FLOAT_EQ (info.titleFont.getHeight(), 0.13f * H);
    EXPECT_EQ (info.subtitleArea, juce::Rectangle<float> (X, Y + 16.0f + 0.13f * H - 0.2f * 26.0f, W, 26.0f));
    EXPECT_EQ (info.coverArea, juce::Rectangle<float> (X + 0.1f * W, Y + 0.25f * H, 0.5f * H, 0.5f * H));
    EXPECT_EQ (info.upperTextLine.x, (int) (X + 0.1f * W + 0.5f * H + 5.0f));
    EXPECT_EQ (info.upperTextLine.y, (int) (Y + 0.25f * H + 17.0f));
    EXPECT_EQ (info.upperTextLine.width, (int) (X + 0.75f * W - (float) info.upperTextLine.x));
    EXPECT_EQ (info.lowerTextLine.y, (int) (info.coverArea.getBottom() - 17.0f));
    EXPECT_EQ (info.detailCells[0], juce::Rectangle<float> (X + 0.72f * W, (float) info.upperTextLine.y - 13.3f, 80.0f, 19.0f));
    EXPECT_EQ (info.detailCells[5], juce::Rectangle<float> (X + 0.72f * W + 80.0f, (float) info.upperTextLine.y - 13.3f + 60.8f, 80.0f, 19.0f));
    EXPECT_FLOAT_EQ (info.detailValueFont.getHeight(), 19.0f);
}

TEST (SongSyncDialog, ThePictureNeedsMoreThanTwelvePixelsBetweenTextAndButtons)
{
    mivutest::TestTrees trees;
    SongSyncDialog sync (trees.ui(), nullptr);

    // The gap grows with the card; find the widths where it passes 12 px.
    int widthAtTwelve = 0, widthAtThirteen = 0;
    for (int w = 150; w < 400 && widthAtThirteen == 0; ++w)
    {
        layOut (sync, w, 700);
        const float gap = (float) sync.discardButton.getY() - sync.bodyArea.getBottom();
        if (gap > 11.0f && gap <= 12.0f)
            widthAtTwelve = w;
        if (gap >= 13.0f && gap < 14.0f)
            widthAtThirteen = w;
    }
    ASSERT_GT (widthAtTwelve, 0);
    ASSERT_GT (widthAtThirteen, 0);

    // Whatever of the picture shows differs from the bare card.
    auto picturePixels = [&] (int w)
    {
        layOut (sync, w, 700);
        const auto image = mivutest::snapshotOver (sync, juce::Colours::black);
        const auto area = sync.pictureArea.getSmallestIntegerContainer();
        return area.getWidth() * area.getHeight() - mivutest::countPixels (image, area, MivuColors::InfoDialogBackground, 6);
    };
    EXPECT_EQ (picturePixels (widthAtTwelve), 0);
    EXPECT_GT (picturePixels (widthAtThirteen), 0);

    layOut (sync, 1000, 700);
    const auto full = mivutest::snapshotOver (sync, juce::Colours::black);
    EXPECT_GT (mivutest::countPixels (full, sync.pictureArea.toNearestInt(), MivuColors::AppBlue, 40), 50) << "its blue arrows";
}

namespace
{
    // Dialogs shown through the host in a real 1000 x 700 window.
    struct Dialogs : public testing::Test, public mivutest::DialogScreen
    {
        Dialogs() : DialogScreen (1000, 700) {}
        void SetUp() override { ASSERT_TRUE (window.waitUntilShown()); }

        mivutest::TestTrees trees;
    };
}

TEST_F (Dialogs, AClickOutsideTheCardDismissesADismissableDialog)
{
    auto& dialog = show (std::make_unique<PlainDialog> (true));
    mivutest::SyntheticMouse mouse (dialog);

    struct Click { juce::Point<float> at; bool dismisses; const char* what; };
    const Click clicks[] = {
        { { 100.0f, 300.0f }, false, "the left edge" },
        { { 500.0f, 162.0f }, false, "the top edge" },
        { { 500.0f, 300.0f }, false, "inside" },
        { { 900.0f, 300.0f }, true, "the right edge" },
        { { 500.0f, 538.0f }, true, "the bottom edge" },
        { { 20.0f, 20.0f }, true, "the window's corner" },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.what);
        dialog.setVisible (true);
        dialog.dismissals = 0;
        mouse.down (c.at);
        mouse.up (c.at, 50.0);
        EXPECT_EQ (dialog.isVisible(), ! c.dismisses);
        EXPECT_EQ (dialog.dismissals, c.dismisses ? 1 : 0);
    }
}

TEST_F (Dialogs, LockedAndNonDismissableDialogsIgnoreOutsideClicks)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto& fixed = show (std::make_unique<PlainDialog> (false));
    EXPECT_FALSE (fixed.closeButton.isVisible());
    EXPECT_EQ (fixed.closeButton.getParentComponent(), &fixed);
    ASSERT_TRUE (click ({ 20, 20 }));
    EXPECT_TRUE (fixed.isVisible());
    EXPECT_EQ (fixed.dismissals, 0);
    fixed.setVisible (false);

    auto& locked = show (std::make_unique<PlainDialog> (true));
    locked.outsideClickLocked = true;
    ASSERT_TRUE (click ({ 20, 20 }));
    EXPECT_TRUE (locked.isVisible());
    EXPECT_EQ (locked.dismissals, 0);

    // Its close button still closes it.
    ASSERT_TRUE (click (locked.closeButton));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! locked.isVisible(); }));
    EXPECT_EQ (locked.dismissals, 1);
}

TEST_F (Dialogs, ButtonsHideTheDialogBeforeTheCallbackRuns)
{
    ASSERT_TRUE (mivutest::xdo::available());
    std::vector<std::pair<bool, bool>> choices; // (answer, visible while answering)

    for (bool save : { false, true })
    {
        SCOPED_TRACE (save ? "save" : "discard");
        Counting<SongSyncDialog>* sync = nullptr;
        sync = &show (std::make_unique<Counting<SongSyncDialog>> (trees.ui(), [&] (bool answer) { choices.push_back ({ answer, sync->isVisible() }); }));
        ASSERT_TRUE (click (save ? sync->saveButton : sync->discardButton));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! sync->isVisible(); }));
        EXPECT_EQ (sync->dismissals, 0) << "its own buttons are no dismissal";
    }
    EXPECT_EQ (choices, (std::vector<std::pair<bool, bool>> { { false, false }, { true, false } }));

    // Closing without choosing answers nothing.
    int answers = 0;
    auto& unanswered = show (std::make_unique<SongSyncDialog> (trees.ui(), [&] (bool) { ++answers; }));
    ASSERT_TRUE (click (unanswered.closeButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! unanswered.isVisible(); }));
    EXPECT_EQ (answers, 0);

    // "LOAD" likewise, and without a load function it only hides.
    bool visibleWhileLoading = true;
    auto& info = show (std::make_unique<Counting<InfoDialogBase>>());
    info.onLoad = [&] { visibleWhileLoading = info.isVisible(); };
    ASSERT_TRUE (click (info.loadButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! info.isVisible(); }));
    EXPECT_FALSE (visibleWhileLoading);
    EXPECT_EQ (info.dismissals, 0);

    auto& bare = show (std::make_unique<InfoDialogBase>());
    ASSERT_TRUE (click (bare.loadButton));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! bare.isVisible(); }));

    auto& text = show (std::make_unique<Counting<TextDialog>> ("All done."));
    ASSERT_TRUE (click (text.okButton));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! text.isVisible(); }));
    EXPECT_EQ (text.dismissals, 0);
}

TEST_F (Dialogs, ACallbackMayOpenTheNextDialogWhichRetiresTheCaller)
{
    ASSERT_TRUE (mivutest::xdo::available());
    juce::Component::SafePointer<DialogBase> first;
    juce::Component::SafePointer<DialogBase> second;
    bool firstAliveAfterAdd = false;

    auto& sync = show (std::make_unique<SongSyncDialog> (trees.ui(), [&] (bool)
    {
        auto next = std::make_unique<TextDialog> ("Saved.");
        second = next.get();
        host.addDialog (next.release());
        firstAliveAfterAdd = first != nullptr;
    }));
    first = &sync;

    ASSERT_TRUE (click (sync.saveButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return first == nullptr; }));
    EXPECT_TRUE (firstAliveAfterAdd) << "deleted only after its handler returned";
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isVisible());
    EXPECT_EQ (host.dialogs.size(), 1);

    // A visible earlier dialog stays under the new one; hidden ones go.
    auto& third = show (std::make_unique<PlainDialog> (true));
    EXPECT_EQ (host.dialogs.size(), 2);
    second->setVisible (false);
    third.setVisible (false);
    show (std::make_unique<PlainDialog> (true));
    EXPECT_EQ (host.dialogs.size(), 1);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return second == nullptr; }, 5000));
}

TEST_F (Dialogs, EachDialogDrawsTheVeilTheCardAndItsOutline)
{
    struct Case { const char* name; std::function<DialogBase*()> make; bool veiled; };
    const Case cases[] = {
        { "info", [] { return new InfoDialogBase(); }, true },
        { "sync", [&] { return new SongSyncDialog (trees.ui(), nullptr); }, true },
        { "save", [&] { return new SongSaveDialog (trees.ui(), nullptr); }, true },
        { "modalSave", [&] { auto* d = new ModalSongSaveDialog (trees.ui(), nullptr); d->outsideClickLocked = true; d->closeButton.setVisible (false); return d; }, false },
        { "text", [] { return new TextDialog ("Your song was saved.\nIt is in the Browser now."); }, true },
        { "connection", [&] { return new ConnectionOptionsDialog (trees.persistentRoot, trees.ui()); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (auto* d : host.dialogs)
            d->setVisible (false);
        auto* dialog = c.make();
        host.addDialog (dialog);

        const auto picture = window.captureSettled();
        const auto card = dialog->dialogArea.toNearestInt();
        const int midY = card.getCentreY();
        EXPECT_TRUE (mivutest::pixelIs (picture, 10, 10, c.veiled ? veil : MivuColors::InfoDialogBackground, 2)) << "outside the card";
        EXPECT_TRUE (mivutest::pixelIs (picture, card.getX() + 8, midY, MivuColors::InfoDialogBackground, 2)) << "the card";
        if (c.veiled)
        {
            EXPECT_LE (mivutest::colourDistance (picture.getPixelAt (card.getX(), midY), juce::Colours::white), 40) << "the outline";
            EXPECT_LE (mivutest::colourDistance (picture.getPixelAt (card.getRight() - 1, midY), juce::Colours::white), 40);
        }
        else
        {
            EXPECT_TRUE (mivutest::pixelIs (picture, card.getX(), midY, MivuColors::InfoDialogBackground, 2)) << "no outline";
        }
        EXPECT_GT (mivutest::countPixels (picture, card, juce::Colours::white, 60), 20) << "its text shows";
        window.keepScreenshot (c.name);
    }
}

TEST (ConnectionButton, ShowsTheLinkAndWhetherTheDeviceIsConnected)
{
    mivutest::TestTrees trees;
    MivuAppProperties settings;
    settings.wrap (trees.persistentRoot);
    auto setStatus = [&] (int s) { trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, s, nullptr); };

    settings.setCommType (serialCommType);
    setStatus (1);
    ConnectionButton button;
    button.init (trees.persistentRoot, trees.runtimeRoot);
    EXPECT_EQ (button.getName(), "ConnectionButton");
    EXPECT_EQ (button.imageIndex, 2) << "set at init";

    struct Step { int commType; int status; int image; const char* what; };
    const Step steps[] = {
        { 0, 0, 0, "USB, disconnected: no click needed" },
        { 0, 1, 2, "USB, connected" },
        { 0, 2, 0, "USB, in firmware-update mode" },
        { 0, 4, 0, "USB, unsupported device" },
        { 1, 4, 1, "Bluetooth, unsupported device" },
        { 1, 1, 3, "Bluetooth, connected" },
        { 1, 0, 1, "Bluetooth, disconnected" },
        { 1, 2, 1, "Bluetooth, in firmware-update mode" },
        { 2, 2, 1, "none: unchanged" },
        { 2, 1, 1, "none, connected: still unchanged" },
        { 0, 1, 2, "back to USB" },
        { 2, 0, 2, "none again" },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        settings.setCommType ((CommType) s.commType);
        setStatus (s.status);
        EXPECT_EQ (button.imageIndex, s.image);
        EXPECT_EQ (ConnectionButton::imageIndexFor ((CommType) s.commType, s.status, 7), s.commType == 2 ? 7 : s.image);
    }

    // Each image is drawn: the USB picture is blue.
    settings.setCommType (serialCommType);
    setStatus (1);
    mivutest::ScreenTestWindow window (button, 32, 32);
    ASSERT_TRUE (window.waitUntilShown());
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), { 0, 0, 32, 32 }, MivuColors::AppBlue, 10), 20);
    for (auto& image : button.images)
        EXPECT_NE (image, nullptr);
}

namespace
{
    struct ConnectionDialog : public Dialogs
    {
        void SetUp() override
        {
            Dialogs::SetUp();
            ASSERT_TRUE (mivutest::xdo::available());
            settings.wrap (trees.persistentRoot);
            ui.wrap (trees.runtimeRoot);
            ui.onBluetoothButtonClicked = [this] { ++pairingRequests; };
            ui.startListening();
        }

        ConnectionOptionsDialog& open()
        {
            return show (std::make_unique<ConnectionOptionsDialog> (trees.persistentRoot, trees.ui()));
        }

        juce::String stored() const { return trees.appProperties()[MivuAppProperties::CommTypePropertyId].toString(); }

        MivuAppProperties settings;
        UiProperties ui;
        int pairingRequests = 0;
    };
}

TEST_F (ConnectionDialog, BluetoothThenAClickOutsideAsksForPairingOnce)
{
    settings.setCommType (serialCommType);
    auto& dialog = open();
    EXPECT_TRUE (dialog.connectionSelector.buttons[0]->getToggleState()) << "the stored choice is lit";
    EXPECT_EQ (stored(), MivuAppProperties::SerialCommTypeText) << "opening writes nothing new";

    ASSERT_TRUE (click (*dialog.connectionSelector.buttons[1]));
    EXPECT_EQ (stored(), MivuAppProperties::MidiCommTypeText) << "stored at once";
    EXPECT_EQ (pairingRequests, 0);

    ASSERT_TRUE (click ({ 20, 20 }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! dialog.isVisible(); }));
    EXPECT_EQ (pairingRequests, 1);

    // "OK" with Bluetooth chosen asks too.
    auto& again = open();
    EXPECT_TRUE (again.connectionSelector.buttons[1]->getToggleState());
    ASSERT_TRUE (click (again.okButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! again.isVisible(); }));
    EXPECT_EQ (pairingRequests, 2);
}

TEST_F (ConnectionDialog, BluetoothThenUsbThenOkStoresUsbAndAsksNothing)
{
    settings.setCommType (noneCommType);
    auto& dialog = open();
    EXPECT_FALSE (dialog.connectionSelector.buttons[0]->getToggleState());
    EXPECT_FALSE (dialog.connectionSelector.buttons[1]->getToggleState());

    ASSERT_TRUE (click (*dialog.connectionSelector.buttons[1]));
    ASSERT_TRUE (click (*dialog.connectionSelector.buttons[0]));
    ASSERT_TRUE (click (dialog.okButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! dialog.isVisible(); }));
    EXPECT_EQ (stored(), MivuAppProperties::SerialCommTypeText);
    EXPECT_EQ (pairingRequests, 0);

    // A change made elsewhere moves the lit button of an open dialog.
    auto& open2 = open();
    settings.setCommType (midiCommType);
    EXPECT_TRUE (open2.connectionSelector.buttons[1]->getToggleState());
    EXPECT_FALSE (open2.connectionSelector.buttons[0]->getToggleState());
    ASSERT_TRUE (click (open2.closeButton));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! open2.isVisible(); }));
    EXPECT_EQ (pairingRequests, 1) << "the close button is a dismissal";
}
