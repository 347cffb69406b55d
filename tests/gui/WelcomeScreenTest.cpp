#include "foundation/MivuAppProperties.h"
#include "foundation/UiProperties.h"
#include "gui/main/MainComponent.h"
#include "gui/tutorials/WelcomeComponent.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mivutest;

namespace
{
    // The welcome overlay shown on its own, as no part of the application
    // shows it, with its wrappers on test trees.
    struct WelcomeScreenTest : public testing::Test
    {
        void SetUp() override
        {
            welcome.appProperties.wrap (trees.persistentRoot);
            welcome.header.uiProperties.wrap (trees.runtimeRoot);
            welcome.setVisible (true);
        }

        bool clickAt (juce::Component& c)
        {
            const auto area = welcome.getLocalArea (&c, c.getLocalBounds());
            return xdo::click (window->toScreen (area.getCentre()));
        }

        TestTrees trees;
        WelcomeScreen::WelcomeComponent welcome;
        std::unique_ptr<ScreenTestWindow> window;
    };
}

TEST_F (WelcomeScreenTest, LayoutOfTheHeaderTheButtonAndThePairPicture)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> header, finish, pair;
    };

    const Case cases[] {
        // c = min (0.1 * (665 - 53), 50) = 50; the picture reaches 7 px
        // (15 % of 53) above and below the band.
        { 975, 665, { 0, 0, 975, 53 }, { 362, 567, 250, 50 }, { 866, -7, 40, 67 } },
        // c = 0.1 * (400 - 53) = 34.7
        { 600, 400, { 0, 0, 600, 53 }, { 213, 332, 173, 34 }, { 502, -7, 40, 67 } },
        // No room under the header: a button of height 0.
        { 600, 53, { 0, 0, 600, 53 }, { 300, 53, 0, 0 }, { 502, -7, 40, 67 } },
        { 600, 40, { 0, 0, 600, 40 }, { 300, 40, 0, 0 }, { 521, -6, 32, 52 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        welcome.setSize (c.w, c.h);
        EXPECT_EQ (welcome.header.getBounds(), c.header);
        EXPECT_EQ (welcome.finishButton.getBounds(), c.finish);
        EXPECT_EQ (welcome.header.pairButton.getBounds(), c.pair);
        EXPECT_EQ (welcome.dropShadow.getBounds(), juce::Rectangle<int> (0, c.header.getHeight(), c.w, c.h - c.header.getHeight()));
        EXPECT_EQ (welcome.pageScrollOverlay.getBounds(), welcome.dropShadow.getBounds());
    }
}

TEST_F (WelcomeScreenTest, TheButtonsWriteTheirPropertiesAndTheFinishButtonHides)
{
    ASSERT_TRUE (xdo::available());
    window = std::make_unique<ScreenTestWindow> (welcome, 975, 665);
    ASSERT_TRUE (window->waitUntilShown());

    EXPECT_EQ (welcome.header.pairButton.getName(), "MivuButton");
    EXPECT_EQ (welcome.header.pairButton.imageIndex, 0u);
    EXPECT_EQ (welcome.finishButton.text, "THANKS, GOT IT!");

    // The pill in its blue, the background's gradient below it.
    const auto image = window->captureSettled();
    const auto pill = welcome.finishButton.getBounds();
    EXPECT_TRUE (pixelIs (image, pill.getX() + 20, pill.getY() + 8, juce::Colour (0xff4baadc), 3));
    EXPECT_GT (countPixels (image, pill.reduced (25, 10), juce::Colour (0xfffefefe), 40), 20);
    EXPECT_TRUE (pixelIs (image, 10, 660, juce::Colour (0xff2d2d2d), 3));
    EXPECT_LT (colourDistance (image.getPixelAt (10, 120), juce::Colour (0xff434343)), 12);
    window->keepScreenshot ("welcome");

    const auto paired = [this] { return ValueTreeWrapper::readValue<bool> (trees.ui(), UiProperties::BluetoothButtonClickedPropertyId); };
    const bool before = paired();
    ASSERT_TRUE (clickAt (welcome.header.pairButton));
    ASSERT_TRUE (pumpUntilWithX ([&] { return paired() != before; }, 5000));

    trees.appProperties().setProperty (MivuAppProperties::WelcomeScreenActiveId, true, nullptr);
    ASSERT_TRUE (clickAt (welcome.finishButton));
    ASSERT_TRUE (pumpUntilWithX ([&] { return ! welcome.isVisible(); }, 5000));
    EXPECT_FALSE (ValueTreeWrapper::readValue<bool> (trees.appProperties(), MivuAppProperties::WelcomeScreenActiveId));
}

TEST (WelcomeInTheMainComponent, IsBuiltButNeverShown)
{
    static const juce::File data = makeUniqueTempFolder ("mivu-welcome");
    setenv ("XDG_CONFIG_HOME", data.getFullPathName().toRawUTF8(), 1);

    TestTrees trees;
    MainComponent main (trees.persistentRoot, trees.runtimeRoot);
    auto& welcome = main.welcomeOverlay;

    EXPECT_EQ (welcome.getParentComponent(), nullptr);
    EXPECT_FALSE (main.isParentOf (&welcome));
    EXPECT_FALSE (welcome.appProperties.isWrapping());
    EXPECT_FALSE (welcome.runtimeProperties.isWrapping());
    EXPECT_FALSE (welcome.header.uiProperties.isWrapping());
    EXPECT_EQ (welcome.pages.size() + welcome.ownedPages.size(), 0);

    // Its buttons reach no tree.
    const auto before = trees.ui().createCopy();
    welcome.header.pairButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (trees.ui().isEquivalentTo (before));
}
