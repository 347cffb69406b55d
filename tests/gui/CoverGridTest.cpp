#include "BinaryData.h"
#include "gui/widgets/DefaultImageDialog.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuImageSelector.h"
#include "platform/NativeFileChooser.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"

#include <gtest/gtest.h>

namespace
{
    const char* resourceFor (const juce::String& originalName, int& size)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (originalName == BinaryData::originalFilenames[i])
                return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        return nullptr;
    }
}

TEST (CoverGrid, TilesAndContentFollowTheWidth)
{
    struct Case { int width, height; float tile; int contentHeight; juce::Range<double> range; };
    const Case cases[] = {
        { 615, 400, 155.0f, 1025, { 0.0, 625.0 } },
        { 465, 400, 105.0f, 775, { 0.0, 375.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        DefaultImageDialog grid (true);
        ASSERT_EQ (grid.flexItems.size(), 12u);
        grid.setSize (c.width, c.height);

        EXPECT_FLOAT_EQ (grid.tileSize, c.tile);
        EXPECT_EQ (grid.contentHeight, c.contentHeight);
        EXPECT_EQ (grid.scrollOverlay.getScrollRange(), c.range);
        EXPECT_EQ (grid.scrollOverlay.getBounds(), juce::Rectangle<int> (40, 0, c.width, c.height));
        EXPECT_EQ (grid.closeButton.getBounds(), juce::Rectangle<int> (10, 10, 25, 25));

        for (auto* item : grid.flexItems)
        {
            EXPECT_EQ (item->getWidth(), (int) c.tile);
            EXPECT_EQ (item->getHeight(), (int) c.tile);
            EXPECT_GE (item->getX(), 40);
        }

        // Three tiles to a row, the own-picture tile first.
        EXPECT_EQ (grid.flexItems[0], &grid.cameraRollTile);
        EXPECT_EQ (grid.flexItems[1]->getY(), grid.flexItems[0]->getY());
        EXPECT_GT (grid.flexItems[3]->getY(), grid.flexItems[0]->getY());
    }
}

TEST (CoverGrid, ContentThatFitsNeitherScrollsNorMoves)
{
    DefaultImageDialog grid (true);
    grid.setSize (615, 1100);
    EXPECT_EQ (grid.contentHeight, 1025);
    EXPECT_GT (grid.scrollOverlay.getScrollRange().getLength(), 1e100) << "the range is left as it was";
    EXPECT_NEAR (grid.flexItems[0]->getY(), 0.019 * 615, 1.0);
}

TEST (CoverGrid, ScrollingMovesTheTilesUp)
{
    DefaultImageDialog grid (true);
    grid.setSize (615, 400);
    const int firstY = grid.flexItems[0]->getY();
    grid.scrollOverlay.setScrollPosition (200.0);
    EXPECT_NEAR (grid.flexItems[0]->getY(), firstY - 200, 1);
    grid.scrollOverlay.setScrollPosition (5000.0);
    EXPECT_NEAR (grid.flexItems[0]->getY(), firstY - 625, 1) << "up to the end of the range";
}

TEST (CoverGrid, StockTilesFollowTheResourceTable)
{
    const juce::StringArray expected {
        "Stock art 0.1 mivu.png", "Stock art abstract.png", "Stock art button.png", "Stock art darts.png",
        "Stock art marble.png", "Stock art moon.png", "Stock art peppermit.png", "stock art persimmon.png",
        "stock art tea.png", "Stock art tennis.png", "stock art wood.png",
    };
    EXPECT_EQ (DefaultImageDialog::stockImageNames(), expected);

    DefaultImageDialog grid (true);
    ASSERT_EQ (grid.stockTiles.size(), (size_t) expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i]);
        int size = 0;
        EXPECT_EQ (grid.stockTiles[(size_t) i]->imageData, resourceFor (expected[i], size));
        EXPECT_EQ (grid.stockTiles[(size_t) i]->imageDataSize, size);
        EXPECT_EQ (grid.flexItems[(size_t) i + 1], grid.stockTiles[(size_t) i].get());
    }
}

TEST (CoverGrid, ATileClickHandsOverItsPictureAndHidesTheGrid)
{
    DefaultImageDialog grid (true);
    grid.setSize (615, 400);
    grid.setVisible (true);

    // Without a callback the grid only hides.
    grid.stockTiles[5]->mouseUp (mivutest::SyntheticMouse (*grid.stockTiles[5]).eventAt ({ 10, 10 }, 0.0, false));
    EXPECT_FALSE (grid.isVisible());

    juce::Image chosen;
    grid.onImageChosen = [&] (const juce::Image& image) { chosen = image; };
    grid.setVisible (true);

    // A click on the overlay reaches the tile under it: the overlay lies 40 px
    // to the right of the grid's origin.
    auto* button = grid.stockTiles[2].get(); // the first tile of the second row
    const auto inOverlay = button->getBounds().getCentre() - grid.scrollOverlay.getPosition();
    mivutest::SyntheticMouse mouse (grid.scrollOverlay);
    mouse.down (inOverlay.toFloat());
    mouse.up (inOverlay.toFloat(), 50.0);

    EXPECT_FALSE (grid.isVisible());
    ASSERT_TRUE (chosen.isValid());
    int size = 0;
    const char* data = resourceFor ("Stock art button.png", size);
    EXPECT_EQ (chosen, juce::ImageCache::getFromMemory (data, size));
}

TEST (CoverGrid, TheSelectorTakesAChosenPictureAndKeepsItsOwnOtherwise)
{
    const auto folder = juce::File::createTempFile ("cover-grid");
    folder.createDirectory();
    const auto broken = folder.getChildFile ("broken.png");
    broken.replaceWithText ("no picture");

    MivuImageSelector selector;
    int clicks = 0;
    selector.onClick = [&] { ++clicks; };
    selector.setSize (120, 120);
    selector.mouseUp (mivutest::SyntheticMouse (selector).eventAt ({ 5, 5 }, 0.0, false));
    EXPECT_EQ (clicks, 1);

    // Stretched over the selector; the rounded corners stay clear.
    EXPECT_EQ (mivutest::snapshotOver (selector, juce::Colours::black).getPixelAt (60, 60), MivuColors::InputFieldBackground);

    auto* grid = selector.openDefaultImageDialog();
    ASSERT_NE (grid, nullptr);
    grid->setSize (615, 400);
    grid->stockTiles[0]->onClick();
    ASSERT_TRUE (selector.image.isValid());
    const auto stock = selector.image;

    // A file that is no picture: the camera-roll tile reports it, the cover stays.
    auto* second = selector.openDefaultImageDialog();
    EXPECT_NE (second, nullptr);
    {
        NativeFileChooser::ScopedOverride chooser ([&] (const NativeFileChooser::Request&) { return broken; });
        second->cameraRollTile.mouseUp (mivutest::SyntheticMouse (second->cameraRollTile).eventAt ({ 5, 5 }, 0.0, false));
    }
    EXPECT_EQ (selector.image, stock);
    EXPECT_FALSE (second->isVisible());

    folder.deleteRecursively();
}

TEST (CoverGrid, OnTheScreenTilesShowTheirPicturesInRoundedFrames)
{
    DefaultImageDialog grid (true);
    mivutest::ScreenTestWindow window (grid, 615, 400, juce::Colours::black);
    const auto image = window.captureSettled();
    ASSERT_TRUE (image.isValid());

    // The card colour between the tiles and the own-picture tile's fill.
    EXPECT_TRUE (mivutest::pixelIs (image, 20, 200, MivuColors::InfoDialogBackground, 0));
    const auto own = grid.cameraRollTile.getBounds();
    EXPECT_TRUE (mivutest::pixelIs (image, own.getX() + 12, own.getY() + 12, MivuColors::InputFieldBackground, 1));

    // Each stock tile on screen shows its picture in the middle, and its
    // corner is masked in the card colour.
    for (auto& tile : grid.stockTiles)
    {
        const auto b = tile->getBounds();
        if (b.getBottom() > 400)
            continue;

        const auto picture = tile->getImage();
        const auto expected = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
        EXPECT_LE (mivutest::colourDistance (image.getPixelAt (b.getCentreX(), b.getCentreY()), expected), 40);
        EXPECT_TRUE (mivutest::pixelIs (image, b.getX(), b.getY(), MivuColors::InfoDialogBackground, 0));
    }
}
