#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetLibraryInterface.h"
#include "content/PresetList.h"
#include "content/PresetManager.h"
#include "device/MivuProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/PresetBrowserComponent.h"
#include "gui/browsers/PresetBrowserEntryComponent.h"
#include "gui/browsers/PresetContentComponent.h"
#include "gui/browsers/PresetInfoDialog.h"
#include "gui/dialogs/DeleteDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/main/FullScreenLoadingOverlay.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "songs/SongEntry.h"
#include "tests/gui/BrowserWindow.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    using ObservedPresetManager = mivutest::ObservedFolderManager<PresetManager>;

    struct PresetSpec
    {
        const char* name;
        const char* tags;
        bool readOnly = false;
        const void* cover = nullptr;
        int coverSize = 0;
    };

    juce::ValueTree makePreset (const PresetSpec& spec)
    {
        PresetEntry preset;
        preset.init ({}, true);
        preset.setValue<juce::String> (spec.name, PresetEntry::NamePropertyId, true);
        preset.setValue<juce::String> (spec.tags, PresetEntry::TagListPropertyId, true);
        preset.setValue<juce::String> (juce::String ("The sound called ") + spec.name + ".", PresetEntry::DescriptionPropertyId, true);
        if (spec.readOnly)
            preset.setValue<bool> (true, PresetEntry::ReadOnlyPropertyId, true);
        if (spec.cover != nullptr)
            preset.setValue<juce::String> (juce::Base64::toBase64 (spec.cover, (size_t) spec.coverSize), PresetEntry::CoverImagePropertyId, true);
        return preset.getValueTree();
    }

    juce::String pngOfWidth (int width)
    {
        juce::Image image (juce::Image::ARGB, width, 40, true);
        juce::Graphics (image).fillAll (juce::Colours::red);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return juce::Base64::toBase64 (out.getData(), out.getDataSize());
    }

    // A preset folder on disk, read by the real preset manager into the
    // library under the run-time root.
    struct PresetFolder
    {
        PresetFolder()
        {
            data = mivutest::makeUniqueTempFolder ("mivu-preset-browser");
            presets = data.getChildFile (PresetManager::PresetsFolderName);
            // The last folder of a pass holds the file that counts passes.
            presets.getChildFile ("Mixer").createDirectory();
            presets.getChildFile ("Mixer").getChildFile (passMarker).replaceWithText ("counts passes");
        }

        ~PresetFolder()
        {
            manager.reset();
            data.deleteRecursively();
        }

        void write (const juce::String& mode, const PresetSpec& spec)
        {
            auto folder = presets.getChildFile (mode);
            folder.createDirectory();
            folder.getChildFile (juce::String (spec.name) + PresetManager::presetFileExtension)
                .replaceWithText (makePreset (spec).createXml()->toString());
        }

        bool start (juce::ValueTree runtimeRoot, int expectedBass)
        {
            root = runtimeRoot;
            manager = std::make_unique<ObservedPresetManager>();
            manager->init ({}, runtimeRoot, presets.getFullPathName());
            return mivutest::pumpUntil ([this, expectedBass] { return list ("Bass").getNumChildren() == expectedBass; }, 15000)
                && manager->waitForPasses (passMarker, 1);
        }

        juce::ValueTree list (const juce::String& mode) const
        {
            return root.getChildWithName (PresetLibrary::PresetLibraryId).getChildWithProperty (PresetList::ModePropertyId, mode);
        }

        juce::File file (const juce::String& mode, const juce::String& name) const
        {
            return presets.getChildFile (mode).getChildFile (name + PresetManager::presetFileExtension);
        }

        inline static const juce::String passMarker { "pass-marker.txt" };
        juce::File data, presets;
        juce::ValueTree root;
        std::unique_ptr<ObservedPresetManager> manager;
    };

    // The device tree's "modePresetName" child of a mode.
    juce::ValueTree presetNameOf (const mivutest::TestTrees& t, const juce::String& mode)
    {
        for (auto child : t.device())
            if (child.hasType (MivuProperties::ModePresetNameId) && child[MivuProperties::PresetNameModePropertyId].toString() == mode)
                return child;
        return {};
    }

    const PresetSpec bassPresets[] = {
        { "Ambient Pad", "" },
        { "Bass Line", "" },
        { "Dark", "ambient, dark", false, BinaryData::Stock_art_moon_png, BinaryData::Stock_art_moon_pngSize },
        { "Deep Bass", "Bass", false, BinaryData::Stock_art_marble_png, BinaryData::Stock_art_marble_pngSize },
        { "Factory", "#ambient #pad", true },
        { "Warm", "bass, warm", false, BinaryData::Stock_art_abstract_png, BinaryData::Stock_art_abstract_pngSize },
    };

    struct PresetBrowser : public testing::Test
    {
        void SetUp() override
        {
            trees.device().setProperty (MivuProperties::ActiveModePropertyId, (int) MivuMode::bass, nullptr);
            for (auto& spec : bassPresets)
                folder.write ("Bass", spec);
            ASSERT_TRUE (folder.start (trees.runtimeRoot, (int) std::size (bassPresets)));
            browser.setSize (900, 600);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
        }

        juce::StringArray tileNames()
        {
            juce::StringArray names;
            for (auto& t : browser.tiles)
                names.add (t->getBrowserEntryVT()[PresetEntry::NamePropertyId].toString());
            return names;
        }

        juce::StringArray selectedNames()
        {
            juce::StringArray names;
            for (auto& t : browser.tiles)
                if (t->isSelected())
                    names.add (t->getBrowserEntryVT()[PresetEntry::NamePropertyId].toString());
            return names;
        }

        PresetBrowserEntryComponent& tile (const juce::String& name)
        {
            for (auto& t : browser.tiles)
                if (t->getBrowserEntryVT()[PresetEntry::NamePropertyId].toString() == name)
                    return dynamic_cast<PresetBrowserEntryComponent&> (*t);
            throw std::runtime_error ("no tile");
        }

        void deviceReports (const juce::String& mode, const juce::String& name)
        {
            presetNameOf (trees, mode).setProperty (MivuProperties::PresetNamePropertyId, name, nullptr);
        }

        mivutest::TestTrees trees;
        PresetFolder folder;
        PresetBrowserComponent browser { MivuMode::bass };
    };
}

TEST_F (PresetBrowser, ShowsItsModesPresetsInListOrderFramedInItsModesColour)
{
    EXPECT_EQ (tileNames().joinIntoString ("|"), "Ambient Pad|Bass Line|Dark|Deep Bass|Factory|Warm");
    EXPECT_EQ (browser.getBackgroundColour(), MivuMode::modeData[1].colour);
    EXPECT_EQ (tile ("Warm").tileColour, MivuMode::modeData[1].colour);
    EXPECT_EQ (tile ("Warm").getName(), "PresetBrowserEntry: Warm");

    // Its own mode's colour, whichever mode the device has.
    for (int active : { (int) MivuMode::drums, 9 })
    {
        trees.device().setProperty (MivuProperties::ActiveModePropertyId, active, nullptr);
        EXPECT_EQ (browser.getBackgroundColour(), MivuMode::modeData[1].colour) << active;
    }

    struct Menu { const char* preset; const char* items; };
    const Menu menus[] = { { "Warm", "Info|Delete" }, { "Factory", "Info|Duplicate" } };
    for (auto& m : menus)
    {
        auto& t = tile (m.preset);
        juce::StringArray items;
        for (int i = -1; i <= 2; ++i)
            items.add (t.getMenuItem (i));
        EXPECT_EQ (items.joinIntoString ("|"), juce::String ("|") + m.items + "|");
    }
}

TEST_F (PresetBrowser, SearchesTagsAsStoredAndNamesLowerCasedByTheirBeginning)
{
    struct Case { const char* filter; const char* shown; };
    const Case cases[] = {
        { "BASS", "Bass Line|Warm" },   // the name "Bass Line" and the tag "bass", not the tag "Bass"
        { "bass", "Bass Line|Warm" },   // never "Deep Bass": by prefix only
        { "#amb", "Ambient Pad|Dark" }, // amb: the name and the tag "ambient", not "#ambient #pad"
        { "#", "" },
        { "dark, warm", "Dark|Warm" },
        { "", "Ambient Pad|Bass Line|Dark|Deep Bass|Factory|Warm" },
    };
    for (auto& c : cases)
    {
        browser.setFilter (c.filter);
        EXPECT_EQ (tileNames().joinIntoString ("|"), c.shown) << c.filter;
    }
}

TEST_F (PresetBrowser, TheSelectionFollowsTheDevicesPresetNameThenTheEditBufferSong)
{
    browser.setVisible (false);
    deviceReports ("Bass", "Dark");
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Dark") << "also while hidden";
    deviceReports ("Drums", "Warm");
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Dark") << "another mode's name";
    deviceReports ("Bass", "");
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Dark") << "an empty name keeps the old tile";
    deviceReports ("Bass", "warm");
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "") << "names are compared exactly";

    // Nothing from the device: the edit buffer's song names the preset.
    SongEntry song;
    song.init (trees.runtimeRoot, true);
    song.setPresetName ("Bass", "Warm");
    deviceReports ("Bass", "");
    browser.setVisible (true);
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Warm");

    browser.setFilter ("w");
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Warm") << "set again after a search";
}

TEST_F (PresetBrowser, TwoTilesOfOneNameAreBothSelected)
{
    // Two lists cannot hold two files of one name; a list tree can.
    mivutest::TestTrees other;
    PresetLibrary library;
    library.init (other.runtimeRoot, true);
    auto lead = library.getValueTree().getChildWithProperty (PresetList::ModePropertyId, "Lead");
    lead.appendChild (makePreset ({ "Twin", "" }), nullptr);
    lead.appendChild (makePreset ({ "Twin", "" }), nullptr);
    lead.appendChild (makePreset ({ "Single", "" }), nullptr);

    PresetBrowserComponent leads (MivuMode::lead);
    leads.init (other.persistentRoot, other.runtimeRoot);
    presetNameOf (other, "Lead").setProperty (MivuProperties::PresetNamePropertyId, "Twin", nullptr);

    int selected = 0;
    for (auto& t : leads.tiles)
        selected += t->isSelected() ? 1 : 0;
    EXPECT_EQ (selected, 2);
}

TEST_F (PresetBrowser, AMissingListGivesAnEmptyBrowser)
{
    mivutest::TestTrees bare;
    PresetBrowserComponent empty (MivuMode::bass);
    empty.init (bare.persistentRoot, bare.runtimeRoot);
    EXPECT_TRUE (empty.tiles.empty());
}

TEST_F (PresetBrowser, LoadOfAPresetThatLeftItsListWritesNothing)
{
    auto& warm = tile ("Warm");
    auto entry = warm.getBrowserEntryVT();
    auto keep = browser.findHandle (&warm);
    folder.list ("Bass").removeChild (entry, nullptr);

    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    const auto before = trees.device().createCopy();
    keep->loadEntry();
    EXPECT_TRUE (trees.device().isEquivalentTo (before)) << "nothing written to the device";
    EXPECT_FALSE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
}

TEST_F (PresetBrowser, TheCardFollowsTheConnectionAndShowsItsPreset)
{
    auto& warm = tile ("Warm");
    int loads = 0;
    PresetInfoDialog card (warm.getBrowserEntryVT(), trees.runtimeRoot, [&loads] { ++loads; });
    card.setSize (975, 665);

    EXPECT_FALSE (card.loadButton.isEnabled());
    for (int status : { 1, 0, 1, 2, 4, 1 })
    {
        trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, status, nullptr);
        EXPECT_EQ (card.loadButton.isEnabled(), status == 1) << status;
    }

    // Card 600 x 300 centred; LOAD centred on it.
    EXPECT_EQ (card.dialogArea, juce::Rectangle<float> (187.5f, 182.5f, 600.0f, 300.0f));
    EXPECT_EQ (card.loadButton.getBounds().getCentreX(), 487);
    EXPECT_EQ (card.description.getBounds(), juce::Rectangle<int> (card.upperTextLine.x, card.upperTextLine.y, card.upperTextLine.width,
                                                                     card.lowerTextLine.y - card.upperTextLine.y - 15));
    EXPECT_EQ (card.description.editor.getText(), "The sound called Warm.");
    EXPECT_FALSE (card.secondaryButton.isVisible());

    card.setVisible (true);
    card.loadButton.onClick();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (loads, 1);
}

TEST_F (PresetBrowser, ALoadShowsTheOverlayUntilTheDeviceCompletesAndPutsAQuitOff)
{
    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 1, nullptr);
    auto& warm = tile ("Warm");
    std::weak_ptr<BrowserEntryComponent> handle = browser.findHandle (&warm);
    warm.loadEntry();

    EXPECT_TRUE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
    EXPECT_FALSE ((bool) trees.ui()[UiProperties::LoadingIndicatorForceId]);
    EXPECT_EQ (presetNameOf (trees, "Bass")[MivuProperties::PresetNamePropertyId].toString(), "Warm") << "the preset went to the device tree";
    EXPECT_TRUE (warm.presetInterface.isBusy());

    RuntimeProperties runtime;
    runtime.wrap (trees.runtimeRoot);
    trees.runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
    runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
    EXPECT_EQ ((int) trees.runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId], 0);

    // A search only hides the tile; the grid dropping it meanwhile leaves
    // the running load holding it.
    browser.setFilter ("dark");
    EXPECT_FALSE (warm.isVisible());
    EXPECT_EQ (browser.findHandle (&warm), nullptr) << "not listed while hidden";
    browser.removeBrowserEntryComponent (warm.getBrowserEntryVT());
    ASSERT_FALSE (handle.expired());

    MivuProperties device;
    device.wrap (trees.runtimeRoot);
    device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    EXPECT_FALSE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
    EXPECT_TRUE (mivutest::pumpUntil ([&handle] { return handle.expired(); }, 5000)) << "let go once done";
}

namespace
{
    // The bass presets in a main component in a real window.
    struct PresetBrowserWindow : public PresetBrowser
    {
        static void SetUpTestSuite() { mivutest::BrowserWindow::useTemporaryConfigFolder(); }

        void SetUp() override
        {
            ASSERT_TRUE (mivutest::xdo::available());
            PresetBrowser::SetUp();
            ASSERT_FALSE (HasFatalFailure());
            w = std::make_unique<mivutest::BrowserWindow> (trees, browser);
            ASSERT_TRUE (w->show());
        }

        void TearDown() override { w.reset(); }

        std::unique_ptr<mivutest::BrowserWindow> w;
    };
}

TEST_F (PresetBrowser, ThePanesBrowsersBuiltWhileDrumsIsActiveFrameTheBassTilesInTheBassColour)
{
    mivutest::BrowserWindow::useTemporaryConfigFolder();
    trees.device().setProperty (MivuProperties::ActiveModePropertyId, (int) MivuMode::drums, nullptr);

    // All four browsers at once, as the browsers screen builds them.
    PresetContentComponent pane;
    mivutest::BrowserWindow w (trees, pane);
    pane.init (trees.persistentRoot, trees.runtimeRoot);
    auto* bass = dynamic_cast<PresetBrowserComponent*> (pane.browserFor ((int) MivuMode::bass));
    ASSERT_NE (bass, nullptr);
    ASSERT_EQ (bass->tiles.size(), std::size (bassPresets));
    ASSERT_TRUE (w.show());

    trees.device().setProperty (MivuProperties::ActiveModePropertyId, (int) MivuMode::bass, nullptr);
    ASSERT_TRUE (bass->isVisible());
    const auto bassColour = MivuMode::getModeColour ((int) MivuMode::bass);
    auto& warm = *bass->tiles.back();
    const auto tileArea = w.main->getLocalArea (&warm, warm.getLocalBounds());
    EXPECT_TRUE (w.window->waitForPixels ([&] (const juce::Image& p)
    {
        return (bool) mivutest::pixelIs (p, tileArea.getX() + 1, tileArea.getCentreY(), bassColour, 8);
    }, 10000));
    const auto shot = w.window->captureSettled();
    w.window->keepScreenshot ("bass-tiles-built-under-drums");

    for (auto& t : bass->tiles)
    {
        const auto area = w.main->getLocalArea (t.get(), t->getLocalBounds());
        SCOPED_TRACE (t->getName());
        EXPECT_TRUE (mivutest::pixelIs (shot, area.getX() + 1, area.getCentreY(), bassColour, 8)) << "left frame";
        EXPECT_TRUE (mivutest::pixelIs (shot, area.getCentreX(), area.getBottom() - 2, bassColour, 8)) << "bottom frame";
    }

    // The pane around them keeps the active mode's colour.
    const auto paneSpot = w.main->getLocalPoint (&pane, juce::Point<int> (12, pane.getHeight() / 2));
    EXPECT_TRUE (mivutest::pixelIs (shot, paneSpot.x, paneSpot.y, bassColour, 8)) << "the pane";
}

TEST_F (PresetBrowserWindow, DeleteAsksAndYesRemovesThePresetAndItsFile)
{
    ASSERT_TRUE (folder.file ("Bass", "Warm").existsAsFile());

    // An outside click closes the card and deletes nothing.
    ASSERT_TRUE (w->choose (tile ("Warm"), 1));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<DeleteDialog>() != nullptr; }, 10000));
    auto* card = w->shownDialog<DeleteDialog>();
    EXPECT_EQ (card->name, "Warm");
    ASSERT_TRUE (w->click (w->window->toScreen ({ 20, 600 })));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    ASSERT_TRUE (folder.manager->waitForPasses (PresetFolder::passMarker, 1));
    EXPECT_TRUE (folder.list ("Bass").getChildWithProperty (PresetEntry::NamePropertyId, "Warm").isValid());
    EXPECT_TRUE (folder.file ("Bass", "Warm").existsAsFile());

    ASSERT_TRUE (w->choose (tile ("Warm"), 1));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<DeleteDialog>() != nullptr; }, 10000));
    card = w->shownDialog<DeleteDialog>();
    ASSERT_TRUE (w->click (w->centreOnScreen (card->yesButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    EXPECT_FALSE (folder.list ("Bass").getChildWithProperty (PresetEntry::NamePropertyId, "Warm").isValid());
    EXPECT_FALSE (tileNames().contains ("Warm"));
    ASSERT_TRUE (folder.manager->waitForPasses (PresetFolder::passMarker, 1));
    EXPECT_TRUE (mivutest::pumpUntil ([this] { return ! folder.file ("Bass", "Warm").existsAsFile(); }, 10000));
}

TEST_F (PresetBrowserWindow, DuplicateOfAReadOnlyPresetAddsAWritableCopyWithItsOwnFile)
{
    auto original = folder.list ("Bass").getChildWithProperty (PresetEntry::NamePropertyId, "Factory");
    const auto before = original.createCopy();

    ASSERT_TRUE (w->choose (tile ("Factory"), 1));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return folder.list ("Bass").getChildWithProperty (PresetEntry::NamePropertyId, "Factory (1)").isValid(); }, 10000));
    EXPECT_TRUE (w->main->dialogs.isEmpty()) << "no delete card for a read-only preset";

    auto copy = folder.list ("Bass").getChildWithProperty (PresetEntry::NamePropertyId, "Factory (1)");
    EXPECT_FALSE (copy.hasProperty (PresetEntry::ReadOnlyPropertyId));
    EXPECT_NE (copy[PresetEntry::UuidPropertyId].toString(), original[PresetEntry::UuidPropertyId].toString());
    EXPECT_EQ (copy[PresetEntry::TagListPropertyId].toString(), "#ambient #pad");
    EXPECT_TRUE (original.isEquivalentTo (before)) << "the original stays as it was";
    EXPECT_TRUE (mivutest::pumpUntil ([this] { return folder.file ("Bass", "Factory (1)").existsAsFile(); }, 10000));
    EXPECT_TRUE (folder.file ("Bass", "Factory").existsAsFile());
    EXPECT_TRUE (mivutest::pumpUntilWithX ([this] { return tileNames().contains ("Factory (1)"); }, 10000));
    EXPECT_EQ (tile ("Factory (1)").getMenuItem (1), "Delete");
}

TEST_F (PresetBrowserWindow, TheGridShowsTheSelectedTileAndATileOpensItsCard)
{
    deviceReports ("Bass", "Dark");
    auto& dark = tile ("Dark");
    const auto area = w->main->getLocalArea (&dark, dark.getLocalBounds());
    // The frame comes with the tile's next frame on the screen.
    EXPECT_TRUE (w->window->waitForPixels ([&area] (const juce::Image& p)
    {
        return (bool) mivutest::pixelIs (p, area.getX() + 1, area.getCentreY(), MivuColors::BrowserTileSelection, 8);
    }, 10000));
    const auto picture = w->window->captureSettled();
    w->window->keepScreenshot ("bass-grid-selected");
    EXPECT_TRUE (mivutest::pixelIs (picture, area.getX() + 1, area.getCentreY(), MivuColors::BrowserTileSelection, 8));
    const auto warm = w->main->getLocalArea (&tile ("Warm"), tile ("Warm").getLocalBounds());
    EXPECT_TRUE (mivutest::pixelIs (picture, warm.getX() + 1, warm.getCentreY(), MivuMode::modeData[1].colour, 8))
        << "framed in the bass colour";

    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 1, nullptr);
    ASSERT_TRUE (w->click (w->centreOnScreen (tile ("Warm"))));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<PresetInfoDialog>() != nullptr; }, 10000));
    auto* card = w->shownDialog<PresetInfoDialog>();
    EXPECT_TRUE (card->loadButton.isEnabled());
    const auto cardPicture = w->window->captureSettled();
    w->window->keepScreenshot ("preset-card");
    EXPECT_TRUE (mivutest::pixelIs (cardPicture, (int) card->dialogArea.getX() + 20, (int) card->dialogArea.getBottom() - 20,
                                    MivuColors::InfoDialogBackground, 4));

    // LOAD hides the card, then the load shows the overlay.
    ASSERT_TRUE (mivutest::xdo::click (w->centreOnScreen (card->loadButton)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([card] { return ! card->isVisible(); }, 10000));
    EXPECT_TRUE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
    MivuProperties device;
    device.wrap (trees.runtimeRoot);
    device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    EXPECT_FALSE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
    EXPECT_EQ (selectedNames().joinIntoString ("|"), "Warm") << "the loaded preset's name selects its tile";
    EXPECT_TRUE (mivutest::pumpUntil ([this] { return tile ("Warm").presetInterface.onLoadComplete == nullptr; }, 5000))
        << "the finished load lets go of its tile";
}

TEST_F (PresetBrowserWindow, ALoadsIndicatorSitsInTheTilesPictureAndLeavesItsNameInSight)
{
    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 1, nullptr);
    auto& warm = tile ("Warm");
    const auto picture = w->main->getLocalArea (&warm, warm.getPictureArea());
    const auto tileArea = w->main->getLocalArea (&warm, warm.getLocalBounds());
    // The name line, its shadow included.
    const auto name = w->main->getLocalArea (&warm, warm.secondTextLine.withTrimmedRight (-1).withTrimmedBottom (-1));
    // The grid as it shows once the splash has left the screen: the pane
    // beside the tiles and the tile's frame.
    const auto paneSpot = w->main->getLocalPoint (&w->pane, juce::Point<int> (w->pane.getWidth() - 40, w->pane.getHeight() - 40));
    ASSERT_TRUE (w->window->waitForPixels ([&] (const juce::Image& p)
    {
        return mivutest::pixelIs (p, paneSpot.x, paneSpot.y, MivuColors::BrowserBackground, 4)
               && mivutest::pixelIs (p, tileArea.getX() + 1, tileArea.getCentreY(), MivuMode::getModeColour ((int) MivuMode::bass), 8);
    }, 10000));
    const auto before = w->window->lastCapture();

    warm.loadEntry();
    ASSERT_NE (w->main->loadingOverlay, nullptr);
    auto& overlay = *w->main->loadingOverlay;
    trees.device().setProperty (MivuProperties::ProgressMessageId, "Uploading Bass", nullptr);

    const auto spinner = w->main->getLocalArea (&overlay, overlay.waitingAnimation.getBounds());
    EXPECT_FALSE (spinner.isEmpty());
    EXPECT_TRUE (picture.contains (spinner)) << spinner.toString() << " in " << picture.toString();
    EXPECT_FALSE (spinner.intersects (name));
    const auto band = w->main->getLocalArea (&overlay, overlay.getTextBand());
    EXPECT_FALSE (band.intersects (tileArea)) << "the message goes under the tile";

    // Only the veil lies over the name; the indicator turns above it.
    juce::String differs;
    const auto veiled = [&] (const juce::Image& shot)
    {
        for (int y = name.getY(); y < name.getBottom(); ++y)
            for (int x = name.getX(); x < name.getRight(); ++x)
                if (auto same = mivutest::pixelIs (shot, x, y, mivutest::composite (before.getPixelAt (x, y), FullScreenLoadingOverlay::veilColour), 3); ! same)
                {
                    differs = same.message();
                    return false;
                }
        return true;
    };
    EXPECT_TRUE (w->window->waitForPixels ([&] (const juce::Image& shot)
    {
        return veiled (shot) && mivutest::countPixels (shot, band, juce::Colours::white, 12) > 20;
    }, 10000)) << "the name's pixels are its own under the veil, and the message shows; " << differs;
    w->window->keepScreenshot ("preset-load-indicator-on-tile");

    MivuProperties device;
    device.wrap (trees.runtimeRoot);
    device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true);
    EXPECT_EQ (w->main->loadingOverlay, nullptr);

    // The next overlay that no tile asked for takes the window's middle again.
    UiProperties ui;
    ui.wrap (trees.runtimeRoot);
    ui.setLoadingIndicatorVisible (true, true, true);
    ASSERT_NE (w->main->loadingOverlay, nullptr);
    EXPECT_EQ (w->main->loadingOverlay->waitingAnimation.getBounds().getCentre(), w->main->getLocalBounds().getCentre());
    ui.setLoadingIndicatorVisible (false, true, true);
}

TEST_F (PresetBrowserWindow, TheCardUpperCasesALongNameAndShowsTheDefaultForANarrowCover)
{
    auto list = folder.list ("Bass");
    auto entry = list.getChildWithProperty (PresetEntry::NamePropertyId, "Dark");
    entry.setProperty (PresetEntry::NamePropertyId, "a very long lower case name of a sound that goes on", nullptr);

    struct Case { int coverWidth; bool masked; };
    for (auto c : { Case { 2, false }, Case { 120, true } })
    {
        entry.setProperty (PresetEntry::CoverImagePropertyId, pngOfWidth (c.coverWidth), nullptr);
        auto* card = new PresetInfoDialog (entry, trees.runtimeRoot, [] {});
        w->main->addDialog (card);
        w->main->resized();
        const auto picture = w->window->captureSettled();
        w->window->keepScreenshot (c.masked ? "preset-card-cover" : "preset-card-narrow-cover");

        const auto cover = card->coverArea.toNearestInt();
        const int redPixels = mivutest::countPixels (picture, cover, juce::Colours::red, 8);
        if (c.masked)
        {
            EXPECT_GT (redPixels, cover.getWidth() * cover.getHeight() / 4);
            EXPECT_TRUE (mivutest::pixelIs (picture, cover.getX() + 1, cover.getY() + 1, MivuColors::InfoDialogBackground, 6)) << "masked corner";
        }
        else
        {
            EXPECT_EQ (redPixels, 0) << "a cover of 2 px is replaced by the default";
            const auto inset = cover.reduced ((int) (0.15f * (float) cover.getHeight()) + 2);
            EXPECT_LT (mivutest::countPixels (picture, inset, MivuColors::InfoDialogBackground, 4), inset.getWidth() * inset.getHeight() / 2);
        }

        // The title in upper case fills the title area up to its right edge.
        const auto title = card->titleArea.toNearestInt();
        EXPECT_GT (mivutest::countPixels (picture, title.withTrimmedLeft (title.getWidth() - 40), juce::Colours::white, 40), 0)
            << "the long title reaches the right end (ellipsis)";
    }
}

TEST_F (PresetBrowserWindow, AGridRebuiltWhileItsCardIsOpenStillEndsTheLoadAndItsOverlay)
{
    MivuProperties device;
    device.wrap (trees.runtimeRoot);
    RuntimeProperties runtime;
    runtime.wrap (trees.runtimeRoot);
    auto quitAllowed = [&]
    {
        trees.runtimeRoot.setProperty (RuntimeProperties::PreferredQuitStatePropertyId, 1, nullptr);
        runtime.toggleValue (RuntimeProperties::SystemRequestedQuitId, true);
        return (int) trees.runtimeRoot[RuntimeProperties::PreferredQuitStatePropertyId] == 1;
    };

    struct Case { const char* what; std::function<void()> end; int told; };
    const Case cases[] {
        { "the device answers", [&] { device.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, true); }, 0 },
        { "the device goes", [&] { device.setValue (0, MivuProperties::ConnectionStatusPropertyId, true); }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device.setValue (1, MivuProperties::ConnectionStatusPropertyId, true);
        ASSERT_TRUE (w->click (w->centreOnScreen (tile ("Warm"))));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<PresetInfoDialog>() != nullptr; }, 10000));
        juce::Component::SafePointer<PresetInfoDialog> card (w->shownDialog<PresetInfoDialog>());

        // A mode change rebuilds the grid: the card's tile is no longer listed.
        auto* listed = &tile ("Warm");
        std::weak_ptr<BrowserEntryComponent> old = browser.findHandle (listed);
        browser.rebuildBrowserEntryList();
        ASSERT_EQ (browser.findHandle (old.lock().get()), nullptr);

        ASSERT_TRUE (mivutest::xdo::click (w->centreOnScreen (card->loadButton)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! card->isVisible(); }, 10000));
        ASSERT_NE (w->main->loadingOverlay, nullptr);

        // Another dialog retires the card, and the card its actions.
        w->main->addDialog (new TextDialog ("next"));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return card == nullptr; }, 5000));
        EXPECT_FALSE (old.expired()) << "the running load holds its tile";
        EXPECT_FALSE (quitAllowed()) << "the quit is still put off";

        c.end();
        EXPECT_EQ (mivutest::LayerTestHost::countMessageCards (w->main->dialogs, PresetLibraryInterface::loadCutShortMessage), c.told)
            << "a tile the grid let go of still tells the window";
        EXPECT_EQ (w->main->loadingOverlay, nullptr);
        EXPECT_FALSE ((bool) trees.ui()[UiProperties::LoadingIndicatorVisible]);
        EXPECT_TRUE (quitAllowed());
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return old.expired(); }, 5000)) << "let go once done";

        for (auto* d : w->main->dialogs)
            d->setVisible (false);
    }
}

TEST_F (PresetBrowserWindow, LoadOfAPresetThatLeftTheLibraryWhileItsCardWasOpenSaysSoAndSendsNothing)
{
    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 1, nullptr);
    ASSERT_TRUE (w->click (w->centreOnScreen (tile ("Warm"))));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return w->shownDialog<PresetInfoDialog>() != nullptr; }, 10000));
    auto* card = w->shownDialog<PresetInfoDialog>();

    // Its file went: the folder manager takes the entry out of its list.
    folder.list ("Bass").removeChild (tile ("Warm").getBrowserEntryVT(), nullptr);
    const auto before = trees.device().createCopy();

    ASSERT_TRUE (w->click (w->centreOnScreen (card->loadButton)));
    EXPECT_TRUE (card->isVisible());
    EXPECT_TRUE (card->isEntryGone());
    EXPECT_FALSE (card->loadButton.isEnabled());
    EXPECT_TRUE (trees.device().isEquivalentTo (before)) << "nothing sent";
    EXPECT_EQ (w->main->loadingOverlay, nullptr);

    const auto shot = w->window->captureSettled();
    w->window->keepScreenshot ("preset-card-gone");
    const auto notice = w->main->getLocalArea (card, card->getGoneMessageArea());
    EXPECT_GT (mivutest::countPixels (shot, notice, juce::Colours::white, 60), 30) << PresetInfoDialog::goneText;

    // Reconnecting does not bring the button back.
    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 0, nullptr);
    trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, 1, nullptr);
    EXPECT_FALSE (card->loadButton.isEnabled());
}
