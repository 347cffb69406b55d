#include "gui/widgets/ImageSelectionComponent.h"
#include "platform/NativeFileChooser.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour emptyColour (0xff3b3d49);
    const juce::Colour labelColour (0xffeeeeee);

    // A picture twice as wide as high: red left half, blue right half.
    juce::File writeWidePng (const juce::File& folder)
    {
        juce::Image picture (juce::Image::RGB, 400, 200, true);
        juce::Graphics g (picture);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 200, 200);
        g.setColour (juce::Colours::blue);
        g.fillRect (200, 0, 200, 200);

        auto file = folder.getChildFile ("wide.png");
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        return file;
    }

    struct CoverPicker : public testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (mivutest::xdo::available());
            folder = juce::File::createTempFile ("covers");
            folder.createDirectory();
            tile.onImageChanged = [this] { ++changes; };
        }

        void TearDown() override { folder.deleteRecursively(); }

        // A real click on the tile, with the chooser answering `answer`.
        void clickChoosing (const juce::File& answer)
        {
            NativeFileChooser::ScopedOverride chooser ([this, answer] (const NativeFileChooser::Request& r)
            {
                requests.push_back (r);
                return answer;
            });
            const int upsBefore = mouse.ups;
            ASSERT_TRUE (mivutest::xdo::click (window->toScreen ({ 80, 60 })));
            ASSERT_TRUE (mouse.waitForUps (upsBefore + 1));
        }

        juce::File folder;
        ImageSelectionComponent tile { labelColour, emptyColour };
        std::unique_ptr<mivutest::ScreenTestWindow> window { std::make_unique<mivutest::ScreenTestWindow> (tile, 160, 120) };
        mivutest::MouseWatcher mouse { tile };
        std::vector<NativeFileChooser::Request> requests;
        int changes = 0;
    };
}

TEST_F (CoverPicker, AChosenWidePictureIsStoredAt120By120AndDrawnStretched)
{
    const auto empty = window->captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (empty, 20, 20, emptyColour, 0));
    EXPECT_TRUE (tile.isLabelVisible());
    EXPECT_GT (mivutest::countPixels (empty, { 0, 40, 160, 40 }, labelColour, 40), 10) << "the label shows";

    clickChoosing (writeWidePng (folder));
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].mode, NativeFileChooser::Mode::openFile);
    EXPECT_EQ (requests[0].title, "Select a Cover Image");
    EXPECT_EQ (requests[0].patterns, "*.png;*.jpg");

    EXPECT_EQ (changes, 1);
    ASSERT_TRUE (tile.image.isValid());
    EXPECT_EQ (tile.image.getWidth(), 120);
    EXPECT_EQ (tile.image.getHeight(), 120);
    EXPECT_EQ (tile.image.getFormat(), juce::Image::ARGB);
    EXPECT_FALSE (tile.isLabelVisible());

    // Distorted to a square, then stretched over the 160 x 120 tile: the
    // halves meet in the middle; the rounded corners show the window below.
    const auto shown = window->captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (shown, 40, 60, juce::Colours::red, 2));
    EXPECT_TRUE (mivutest::pixelIs (shown, 120, 60, juce::Colours::blue, 2));
    EXPECT_TRUE (mivutest::pixelIs (shown, 0, 0, juce::Colours::black, 0));
    EXPECT_TRUE (mivutest::pixelIs (shown, 8, 8, juce::Colours::red, 2));
}

TEST_F (CoverPicker, AnUnreadableFileKeepsTheLabelButStillTellsTheOwner)
{
    juce::MemoryBlock png;
    ASSERT_TRUE (writeWidePng (folder).loadFileAsData (png));
    // JUCE's own PNG reader crashes the process on these two.
    auto badChecksum = png;
    badChecksum[29] = (char) (badChecksum[29] ^ 0x55);
    const juce::MemoryBlock cut (png.getData(), png.getSize() - 30);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {
        { "text", juce::MemoryBlock ("not a png", 9) },
        { "a PNG whose header chunk fails its checksum", badChecksum },
        { "a PNG cut short", cut },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto notAPicture = folder.getChildFile ("broken.png");
        ASSERT_TRUE (notAPicture.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto changesBefore = changes;
        clickChoosing (notAPicture);
        EXPECT_EQ (changes, changesBefore + 1);
        EXPECT_FALSE (tile.image.isValid());
        EXPECT_TRUE (tile.isLabelVisible());
        EXPECT_TRUE (mivutest::pixelIs (window->captureSettled(), 20, 20, emptyColour, 0));
    }
    EXPECT_EQ (requests.size(), std::size (cases));
}

TEST_F (CoverPicker, ACancelChangesNothingAndCallsNobody)
{
    clickChoosing (writeWidePng (folder));
    ASSERT_EQ (changes, 1);
    const auto before = tile.image;

    clickChoosing (juce::File());
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (tile.image, before);
    EXPECT_FALSE (tile.isLabelVisible());
}

TEST_F (CoverPicker, ATileWithPickingSwitchedOffOpensNoChooser)
{
    tile.pickingDisabled = true;
    clickChoosing (writeWidePng (folder));
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (tile.isLabelVisible());
}
