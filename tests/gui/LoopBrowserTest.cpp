#include "content/LoopEntry.h"
#include "content/LoopLibrary.h"
#include "content/LoopList.h"
#include "content/MidiSequenceEntry.h"
#include "foundation/CoverImageHelper.h"
#include "foundation/MivuAppProperties.h"
#include "gui/browsers/LoopBrowserComponent.h"
#include "gui/browsers/LoopBrowserEntryComponent.h"
#include "gui/browsers/LoopInfoDialog.h"
#include "gui/browsers/NewEntryComponent.h"
#include "gui/browsers/NewLoopDialogComponent.h"
#include "gui/dialogs/DeleteDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/BrowserWindow.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    juce::Image stockCover (int index)
    {
        const std::pair<const char*, int> covers[] = {
            { BinaryData::Stock_art_marble_png, BinaryData::Stock_art_marble_pngSize },
            { BinaryData::Stock_art_moon_png, BinaryData::Stock_art_moon_pngSize },
            { BinaryData::Stock_art_darts_png, BinaryData::Stock_art_darts_pngSize },
            { BinaryData::Stock_art_abstract_png, BinaryData::Stock_art_abstract_pngSize },
        };
        auto& c = covers[(size_t) index % 4];
        return juce::ImageCache::getFromMemory (c.first, c.second);
    }

    // A run-time root holding a loop library as the application binds it at
    // start-up, one list per mode.
    struct LoopTrees
    {
        LoopTrees() { library.init (trees.runtimeRoot, true); }

        juce::ValueTree list (const juce::String& mode = "Drums") const
        {
            return library.getValueTree().getChildWithProperty (LoopList::ModePropertyId, mode);
        }

        juce::ValueTree addLoop (const juce::String& name, const juce::String& tags, const juce::Image& cover = {})
        {
            LoopList l;
            l.wrap (list());
            l.createNewLoop (name, 4.0, 96.5, "A minor", tags, "A loop called " + name, cover);
            return list().getChild (list().getNumChildren() - 1);
        }

        mivutest::TestTrees trees;
        LoopLibrary library;
    };

    struct LoopBrowser : public testing::Test, public LoopTrees
    {
        void initBrowser()
        {
            browser.setSize (900, 600);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
        }

        LoopBrowserEntryComponent& tile (int index)
        {
            return dynamic_cast<LoopBrowserEntryComponent&> (*browser.tiles.at ((size_t) index));
        }

        juce::StringArray tileNames()
        {
            juce::StringArray names;
            for (auto& t : browser.tiles)
                if (auto* loop = dynamic_cast<LoopBrowserEntryComponent*> (t.get()))
                    names.add (loop->nameLabel.getText());
            return names;
        }

        LoopBrowserComponent browser { MivuMode::drums };
    };
}

TEST_F (LoopBrowser, ListsItsModesLoopsAfterTheNewLoopTile)
{
    addLoop ("Groove", "groove, funk");
    addLoop ("Break", "");
    LoopList bass;
    bass.wrap (list ("Bass"));
    bass.createNewLoop ("Bass loop", 1.0, 100.0, "C major", "", "", {});
    initBrowser();

    EXPECT_EQ (browser.getName(), "LoopBrowserComponent");
    ASSERT_EQ (browser.tiles.size(), 3u);
    auto* newTile = dynamic_cast<NewEntryComponent*> (browser.tiles[0].get());
    ASSERT_NE (newTile, nullptr);
    EXPECT_EQ (newTile->label, "New Loop");
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Groove|Break");

    // The list's own changes reach the grid.
    auto added = addLoop ("Late", "");
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Groove|Break|Late");
    EXPECT_FALSE (browser.tiles.back()->getBounds().isEmpty()) << "laid out on arrival";
    list().removeChild (added, nullptr);
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Groove|Break");
    list().moveChild (0, 1, nullptr);
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Break|Groove");

    EXPECT_EQ (tile (1).getMenuItem (0), "Info");
    EXPECT_EQ (tile (1).getMenuItem (1), "Duplicate");
    EXPECT_EQ (tile (1).getMenuItem (2), "Delete");
    EXPECT_EQ (tile (1).getMenuItem (3), "");
    EXPECT_EQ (tile (1).getMenuItem (-1), "");
}

TEST_F (LoopBrowser, DuplicateAddsACopyWithoutItsSequence)
{
    auto groove = addLoop ("Groove", "groove, funk", stockCover (0));
    groove.setProperty (LoopEntry::TimeSignaturePropertyId, "7/8", nullptr);
    auto sequence = groove.getChildWithName (MidiSequenceEntry::MidiSequenceId);
    ASSERT_TRUE (sequence.isValid());
    sequence.appendChild (juce::ValueTree ("Note"), nullptr);
    initBrowser();

    tile (1).doMenuItem (1);
    tile (1).doMenuItem (1);

    ASSERT_EQ (list().getNumChildren(), 3);
    for (int i = 1; i < 3; ++i)
    {
        auto copy = list().getChild (i);
        EXPECT_EQ (copy[LoopEntry::NamePropertyId].toString(), "Groove Copy");
        EXPECT_EQ ((double) copy[LoopEntry::LengthPropertyId], 0.0);
        EXPECT_EQ ((double) copy[LoopEntry::TempoPropertyId], 96.5);
        EXPECT_EQ (copy[LoopEntry::TimeSignaturePropertyId].toString(), "4/4");
        EXPECT_EQ (copy[LoopEntry::KeyPropertyId].toString(), "A minor");
        EXPECT_EQ (copy[LoopEntry::TagListPropertyId].toString(), "groove, funk");
        EXPECT_EQ (copy[LoopEntry::DescriptionPropertyId].toString(), "A loop called Groove");
        auto cover = CoverImageHelper::getCoverImage (copy);
        EXPECT_EQ (cover.getBounds(), stockCover (0).getBounds());
        EXPECT_EQ (copy.getChildWithName (MidiSequenceEntry::MidiSequenceId).getNumChildren(), 0);
    }
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Groove|Groove Copy|Groove Copy");

    tile (2).doMenuItem (1);
    EXPECT_EQ (tileNames().strings.getLast(), "Groove Copy Copy");
}

TEST_F (LoopBrowser, SearchFindsByTheBeginningOfANameOrATag)
{
    addLoop ("Groove", "");
    addLoop ("Slow one", "groove, funk");
    addLoop ("Regroove", "#groove");
    addLoop ("Funky", "Groovy");
    initBrowser();

    struct Case { const char* filter; const char* shown; };
    const Case cases[] = {
        { "gro", "Groove|Slow one" },           // by name, and by the tag "groove"
        { "GRO", "Groove|Slow one" },
        { "#funk", "Slow one|Funky" },          // the tag "funk", the name "Funky"
        { "groovy", "" },                       // tags keep their case: "Groovy" is not "groovy"
        { "", "Groove|Slow one|Regroove|Funky" },
    };
    for (auto& c : cases)
    {
        browser.setFilter (c.filter);
        EXPECT_EQ (tileNames().joinIntoString ("|"), c.shown) << c.filter;
        EXPECT_NE (dynamic_cast<NewEntryComponent*> (browser.tiles.front().get()), nullptr);
    }
}

TEST_F (LoopBrowser, FollowsTheLastLoopSettingByName)
{
    addLoop ("Groove", "");
    addLoop ("Break", "");
    initBrowser();

    MivuAppProperties settings;
    settings.wrap (trees.persistentRoot);
    auto lastLoop = [&settings] (const juce::String& name)
    {
        juce::ValueTree loop (LoopEntry::LoopId);
        if (name.isNotEmpty())
            loop.setProperty (LoopEntry::NamePropertyId, name, nullptr);
        settings.setValue<juce::String> (loop.toXmlString(), MivuAppProperties::LastLoadedLoopPropertyId, true);
    };

    lastLoop ("Break");
    EXPECT_FALSE (tile (1).isSelected());
    EXPECT_TRUE (tile (2).isSelected());

    lastLoop (""); // a tree without properties changes nothing
    EXPECT_TRUE (tile (2).isSelected());

    lastLoop ("Groove");
    EXPECT_TRUE (tile (1).isSelected());
    EXPECT_FALSE (tile (2).isSelected());
}

TEST_F (LoopBrowser, StaysInertWithoutALoopList)
{
    mivutest::TestTrees bare;
    LoopBrowserComponent inert (MivuMode::drums);
    inert.setSize (900, 600);
    inert.init (bare.persistentRoot, bare.runtimeRoot);
    EXPECT_TRUE (inert.tiles.empty());
    EXPECT_FALSE (inert.loopList.isWrapping());

    // A library without the mode's list: still nothing, and nothing later.
    LoopBrowserComponent mixer (MivuMode::noMode);
    mixer.init (trees.persistentRoot, trees.runtimeRoot);
    addLoop ("Groove", "");
    EXPECT_TRUE (mixer.tiles.empty());
}

TEST_F (LoopBrowser, TheNewLoopCardSavesOnlyANamedLoop)
{
    struct Case { const char* name; const char* tags; bool saved; };
    const Case cases[] = {
        { "Groove", "funk, slow", true },
        { "   ", "", true },   // spaces are a name
        { "", "funk", false },
        { "Groove", "", true }, // no name check
    };

    int expected = 0;
    for (auto& c : cases)
    {
        NewLoopDialogComponent card (list());
        card.setSize (975, 665);
        card.setVisible (true);
        card.nameEditor->setText (c.name);
        card.tagsEditor->setText (c.tags);
        card.descriptionEditor->setText ("made here");
        card.saveButton.onClick();

        expected += c.saved ? 1 : 0;
        ASSERT_EQ (list().getNumChildren(), expected) << c.name;
        EXPECT_EQ (card.isVisible(), ! c.saved) << "an unnamed loop keeps the card open";
        if (! c.saved)
            continue;

        auto loop = list().getChild (expected - 1);
        EXPECT_EQ (loop[LoopEntry::NamePropertyId].toString(), c.name);
        EXPECT_EQ ((double) loop[LoopEntry::LengthPropertyId], 8.0);
        EXPECT_EQ ((double) loop[LoopEntry::TempoPropertyId], 120.0);
        EXPECT_EQ (loop[LoopEntry::TimeSignaturePropertyId].toString(), "4/4");
        EXPECT_EQ (loop[LoopEntry::KeyPropertyId].toString(), "C major");
        EXPECT_EQ (loop[LoopEntry::TagListPropertyId].toString(), c.tags);
        EXPECT_EQ (loop[LoopEntry::DescriptionPropertyId].toString(), "made here");
        EXPECT_FALSE (CoverImageHelper::getCoverImage (loop).isValid());
        EXPECT_EQ (loop.getChildWithName (MidiSequenceEntry::MidiSequenceId).getNumChildren(), 0);
    }

    NewLoopDialogComponent card (list());
    card.setVisible (true);
    card.cancelButton.onClick();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (list().getNumChildren(), expected);
}

TEST_F (LoopBrowser, TheNewLoopCardLaysItsFieldsOutInTwoColumns)
{
    NewLoopDialogComponent card (list());
    card.setSize (1000, 700); // card 800 x 376 at (100, 162)
    const int top = (int) (162.0f + 0.2f * 376.0f);   // 237
    const int side = (int) ((float) (top + 117) - (162.0f + 0.2f * 376.0f));

    EXPECT_EQ (card.nameEditor->getBounds(), juce::Rectangle<int> (125, top, 240, 36));
    EXPECT_EQ (card.tagsEditor->getBounds(), juce::Rectangle<int> (125, top + 81, 240, 36));
    EXPECT_EQ (card.imageSelector.getBounds(), juce::Rectangle<int> (380, top, side, side));
    EXPECT_EQ (card.descriptionEditor->getBounds(), juce::Rectangle<int> (395 + side, top, 885 - (395 + side), side));
    EXPECT_EQ (card.saveButton.getBounds(), card.rightButtonSlot);
    EXPECT_EQ (card.cancelButton.getBounds(), card.leftButtonSlot);
}

namespace
{
    // The loop browser of the drums in a main component in a real window.
    struct LoopBrowserWindow : public testing::Test, public LoopTrees
    {
        static void SetUpTestSuite() { mivutest::BrowserWindow::useTemporaryConfigFolder(); }

        void SetUp() override
        {
            ASSERT_TRUE (mivutest::xdo::available());
            const char* names[] = { "Groove", "Break", "Shuffle", "Roll", "Swing", "Fill", "Tom run" };
            for (int i = 0; i < loopCount; ++i)
                addLoop (juce::String (names[i % 7]) + (i < 7 ? "" : " " + juce::String (i)), "groove", i % 5 == 4 ? juce::Image() : stockCover (i));

            w = std::make_unique<mivutest::BrowserWindow> (trees, browser);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
            ASSERT_TRUE (w->show());
        }

        void TearDown() override { w.reset(); }

        LoopBrowserEntryComponent& tile (int index) { return dynamic_cast<LoopBrowserEntryComponent&> (*browser.tiles.at ((size_t) index)); }

        int loopCount = 7;
        LoopBrowserComponent browser { MivuMode::drums };
        std::unique_ptr<mivutest::BrowserWindow> w;
    };
}

TEST_F (LoopBrowserWindow, AClickOnATileOpensItsCardAndTheNewTileTheNewLoopCard)
{
    ASSERT_TRUE (w->click (w->centreOnScreen (tile (1))));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<LoopInfoDialog>() != nullptr; }, 10000));
    auto* card = w->shownDialog<LoopInfoDialog>();
    EXPECT_EQ (card->loopEntry.getValueTree(), list().getChild (0));
    EXPECT_EQ (card->getBounds(), w->main->getLocalBounds());
    EXPECT_TRUE (card->loadButton.isEnabled());

    // "LOAD" closes the card and starts nothing.
    ASSERT_TRUE (w->click (w->centreOnScreen (card->loadButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    EXPECT_EQ (list().getNumChildren(), loopCount);

    ASSERT_TRUE (w->click (w->centreOnScreen (*browser.tiles[0])));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<NewLoopDialogComponent>() != nullptr; }, 10000));
    EXPECT_EQ (w->shownDialog<NewLoopDialogComponent>()->loopList.getValueTree(), list());
    EXPECT_FALSE (w->popupShown());
}

TEST_F (LoopBrowserWindow, TheDotsOpenTheMenuUnderThemAndAChoiceRunsAndClosesIt)
{
    auto& groove = tile (1);
    const auto dots = groove.menuButtonArea.toNearestInt();
    ASSERT_TRUE (w->click (w->onScreen (groove, dots.getCentre().translated (6, 8)))); // inside the 10-px margin
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->popupShown(); }, 10000));

    auto& popup = *w->main->activePopup;
    const auto anchor = w->inMain (groove, groove.getMenuAnchor());
    EXPECT_EQ (popup.getY(), anchor.y);
    EXPECT_NEAR (popup.getBounds().getCentreX(), anchor.x, 1);
    ASSERT_EQ (popup.buttons.size(), 3u);
    EXPECT_EQ (popup.buttons[0]->getButtonText(), "Info");
    EXPECT_EQ (popup.buttons[1]->getButtonText(), "Duplicate");
    EXPECT_EQ (popup.buttons[2]->getButtonText(), "Delete");
    EXPECT_TRUE (w->main->dialogs.isEmpty()) << "the dots do not run action 0";

    // The last loop selected, to show its frame in the picture.
    MivuAppProperties settings;
    settings.wrap (trees.persistentRoot);
    juce::ValueTree lastLoop (LoopEntry::LoopId);
    lastLoop.setProperty (LoopEntry::NamePropertyId, "Break", nullptr);
    settings.setValue<juce::String> (lastLoop.toXmlString(), MivuAppProperties::LastLoadedLoopPropertyId, true);

    const auto breakTile = w->main->getLocalArea (&tile (2), tile (2).getLocalBounds());
    EXPECT_TRUE (w->window->waitForPixels ([&breakTile] (const juce::Image& p)
    {
        return (bool) mivutest::pixelIs (p, breakTile.getX() + 1, breakTile.getCentreY(), MivuColors::BrowserTileSelection, 8);
    }, 10000));
    const auto picture = w->window->captureSettled();
    w->window->keepScreenshot ("loop-grid-with-menu");
    const auto grooveTile = w->main->getLocalArea (&groove, groove.getLocalBounds());
    EXPECT_TRUE (mivutest::pixelIs (picture, breakTile.getX() + 1, breakTile.getCentreY(), MivuColors::BrowserTileSelection, 8));
    EXPECT_TRUE (mivutest::pixelIs (picture, grooveTile.getX() + 1, grooveTile.getCentreY(), MivuColors::BrowserBackground, 8));
    EXPECT_TRUE (mivutest::pixelIs (picture, grooveTile.getX() + 1, grooveTile.getY() + 1, MivuColors::BrowserBackground, 8))
        << "the corner is masked";
    EXPECT_TRUE (mivutest::pixelIs (picture, grooveTile.getX() + 20, grooveTile.getCentreY(), juce::Colour (0xfff4f4f2), 60))
        << "the cover shows inside the frame";

    // The popup leaves the window's children as its button goes up, so the
    // watcher may not hear that mouse-up: wait for the result instead.
    ASSERT_TRUE (mivutest::xdo::click (w->centreOnScreen (*popup.buttons[1])));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return list().getNumChildren() == loopCount + 1; }, 10000));
    EXPECT_EQ (list().getChild (loopCount)[LoopEntry::NamePropertyId].toString(), "Groove Copy");
    EXPECT_TRUE (mivutest::pumpUntilWithX ([this] { return ! w->popupShown(); }, 10000));
    EXPECT_TRUE (w->main->dialogs.isEmpty());
}

TEST_F (LoopBrowserWindow, ADragOfFortyPixelsScrollsAndRunsNothing)
{
    // Enough loops for a grid taller than the window.
    for (int i = 0; i < 20; ++i)
        addLoop ("More " + juce::String (i), "");
    const int children = list().getNumChildren();
    ASSERT_GT (BrowserListComponent::contentHeightFor (975.0f, (int) browser.tiles.size()), browser.getHeight());

    auto& groove = tile (1);
    const int yBefore = groove.getY();
    const auto from = w->centreOnScreen (groove);
    const int ups = w->watcher->ups;
    ASSERT_TRUE (mivutest::xdo::drag (from, from.translated (0, -40), 10));
    ASSERT_TRUE (w->watcher->waitForUps (ups + 1, 10000));
    // The glide after the release: settled once the position held for 300 ms.
    double last = -1.0;
    auto since = juce::Time::getMillisecondCounter();
    mivutest::pumpUntilWithX ([&]
    {
        const double now = browser.scrollOverlay.getScrollPosition();
        if (now != last)
        {
            last = now;
            since = juce::Time::getMillisecondCounter();
        }
        return juce::Time::getMillisecondCounter() - since > 300;
    }, 10000);

    EXPECT_GT (browser.scrollOverlay.getScrollPosition(), 0.0);
    EXPECT_LT (groove.getY(), yBefore);
    EXPECT_EQ (groove.getY(), 10 - (int) browser.scrollOverlay.getScrollPosition());
    EXPECT_TRUE (w->main->dialogs.isEmpty());
    EXPECT_FALSE (w->popupShown());
    EXPECT_EQ (list().getNumChildren(), children);
}

TEST_F (LoopBrowserWindow, DeleteAsksFirstAndYesRemovesTheLoopAndItsTile)
{
    auto chooseDelete = [this] (LoopBrowserEntryComponent& t) -> DeleteDialog*
    {
        if (! w->choose (t, 2))
            return nullptr;
        mivutest::pumpUntilWithX ([this] { return w->shownDialog<DeleteDialog>() != nullptr; }, 10000);
        return w->shownDialog<DeleteDialog>();
    };

    auto groove = list().getChild (0);
    auto* card = chooseDelete (tile (1));
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->name, "Groove");
    ASSERT_TRUE (w->click (w->centreOnScreen (card->noButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    EXPECT_EQ (list().getNumChildren(), loopCount);
    EXPECT_EQ (tile (1).getBrowserEntryVT(), groove);

    card = chooseDelete (tile (1));
    ASSERT_NE (card, nullptr);
    std::weak_ptr<BrowserEntryComponent> grooveTile = browser.tiles[1];
    ASSERT_TRUE (w->click (w->centreOnScreen (card->yesButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    EXPECT_EQ (list().getNumChildren(), loopCount - 1);
    EXPECT_FALSE (list().indexOf (groove) >= 0);
    EXPECT_EQ (tile (1).getBrowserEntryVT()[LoopEntry::NamePropertyId].toString(), "Break");
    EXPECT_EQ (browser.tiles.size(), (size_t) loopCount);
    EXPECT_EQ (tile (1).getPosition(), juce::Point<int> (175 + 10, 10)) << "the grid closed up";

    // The card held the tile; it goes with the card.
    w->main->addDialog (new DeleteDialog ("next", [] {}));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&grooveTile] { return grooveTile.expired(); }, 10000));
}
