#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
    // Every picture and font the screens load, under the names they use.
    const char* const screenResources[] = {
        "JosefinSans-SemiBold.ttf", "OpenSans-Light.ttf", "OpenSans-SemiBold.ttf",
        "HeaderMivu_Black.svg", "HeaderMivu_Blue.svg", "HeaderMivu_Yellow.svg",
        "HeaderUsbConnected.svg", "HeaderUsbDisconnected.svg", "HeaderBleConnected.svg", "HeaderBleDisconnected.svg",
        "HeaderMetronomeOff.svg", "HeaderMetronomeOn.svg", "HeaderPlayButton.svg", "HeaderPauseButton.svg",
        "HeaderRecordButton.svg", "HeaderPencil.svg", "A LOGO SETTINGS.svg", "BGheader.svg", "SyncSongImage.svg",
        "Drum naked.svg", "DRUM radial.svg", "DRUM GLOW.svg", "Clear drum.svg",
        "BASS naked.svg", "BASS radial.svg", "BASS Glow.svg", "Clear Bass.svg",
        "CHORD naked.svg", "CHORD radial.svg", "CHORD Glow.svg", "Clear Chord.svg",
        "LEAD naked.svg", "LEAD radial.svg", "LEAD Glow.svg", "Clear Lead.svg", "MIVUSHADOW.svg",
        "grid_icon_drums.svg", "grid_icon_bass.svg", "grid_icon_chord.svg", "grid_icon_lead.svg",
        "groove_icon_drums.svg", "groove_icon_bass.svg", "groove_icon_chord.svg", "groove_icon_lead.svg",
        "SplashScreenMain.svg", "SplashScreenLights.svg", "Icon Menu.svg", "new_plus_symbol.svg", "overwriteWarning.svg",
        "MivuToggleButton_active.svg", "MivuToggleButton_inactive.svg", "MivuBatteryMask.svg",
        "DownloadIcon.svg", "PlayIcon.svg", "UpRightArrow.svg",
        "play button video.svg", "Video_PlaybarBg.png", "Video_Playhead.png",
        "Stock art 0.1 mivu.png", "Stock art abstract.png", "Stock art button.png", "Stock art darts.png",
        "Stock art marble.png", "Stock art moon.png", "Stock art peppermit.png", "stock art persimmon.png",
        "stock art tea.png", "Stock art tennis.png", "stock art wood.png",
    };

    int indexOfOriginal (const juce::String& fileName)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (fileName == BinaryData::originalFilenames[i])
                return i;

        return -1;
    }

    juce::MemoryBlock resource (const juce::String& fileName)
    {
        const int index = indexOfOriginal (fileName);
        if (index < 0)
            return {};

        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    std::unique_ptr<juce::Drawable> drawable (const juce::String& fileName)
    {
        const auto data = resource (fileName);
        return juce::Drawable::createFromImageData (data.getData(), data.getSize());
    }

    // Follows first children down to the first shape, as the settings do.
    juce::DrawableShape* firstShape (juce::Component* c)
    {
        while (c != nullptr)
        {
            if (auto* shape = dynamic_cast<juce::DrawableShape*> (c))
                return shape;
            c = c->getNumChildComponents() > 0 ? c->getChildComponent (0) : nullptr;
        }
        return nullptr;
    }

    juce::Image render (juce::Drawable& d, int w, int h, juce::Colour background, float rotation = 0.0f)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::rotation (rotation, (float) w / 2.0f, (float) h / 2.0f));
        d.drawWithin (g, { 0.0f, 0.0f, (float) w, (float) h }, juce::RectanglePlacement::centred, 1.0f);
        return image;
    }
}

TEST (ScreenResources, EveryNamedFileIsEmbeddedUnderItsOwnName)
{
    for (auto* name : screenResources)
    {
        SCOPED_TRACE (name);
        const int index = indexOfOriginal (name);
        ASSERT_GE (index, 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[index]), name);
        EXPECT_GT (resource (name).getSize(), 0u);
    }

    // The names the code spells out follow JUCE's rule.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("play_button_video_svg"), "play button video.svg");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Stock_art_0_1_mivu_png"), "Stock art 0.1 mivu.png");
    EXPECT_EQ ((size_t) BinaryData::HeaderMivu_Black_svgSize, resource ("HeaderMivu_Black.svg").getSize());
}

TEST (ScreenResources, StockArtFilterGivesTheElevenPicturesInTheirOrder)
{
    juce::StringArray stock;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).containsIgnoreCase ("stock art"))
            stock.add (BinaryData::originalFilenames[i]);

    stock.sort (true);

    const juce::StringArray expected {
        "Stock art 0.1 mivu.png", "Stock art abstract.png", "Stock art button.png", "Stock art darts.png",
        "Stock art marble.png", "Stock art moon.png", "Stock art peppermit.png", "stock art persimmon.png",
        "stock art tea.png", "Stock art tennis.png", "stock art wood.png",
    };
    EXPECT_EQ (stock, expected);

    for (auto& name : stock)
    {
        SCOPED_TRACE (name);
        const auto data = resource (name);
        const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), image.getHeight());
        EXPECT_GE (image.getWidth(), 120);
        EXPECT_LE (data.getSize(), 400u * 1024u);
    }
}

TEST (ScreenResources, EverySvgGivesADrawableWithBounds)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::originalFilenames[i]);
        if (! name.endsWithIgnoreCase (".svg"))
            continue;

        SCOPED_TRACE (name.toStdString());
        const auto data = resource (name);
        EXPECT_FALSE (data.toString().contains ("<style")) << "JUCE reads presentation attributes only";

        auto d = drawable (name);
        ASSERT_NE (d, nullptr);
        EXPECT_FALSE (d->getDrawableBounds().isEmpty());

        // Something is drawn: the picture changes pixels of a plain background.
        const auto image = render (*d, 64, 64, juce::Colour (0xff7f7f7f));
        bool changed = false;
        for (int y = 0; y < 64 && ! changed; ++y)
            for (int x = 0; x < 64 && ! changed; ++x)
                changed = image.getPixelAt (x, y) != juce::Colour (0xff7f7f7f);
        EXPECT_TRUE (changed);
    }
}

TEST (ScreenResources, PicturesHaveTheShapesTheirScreensRelyOn)
{
    {
        SCOPED_TRACE ("DownloadIcon.svg: the settings recolour its first shape's fill");
        auto d = drawable ("DownloadIcon.svg");
        auto* shape = firstShape (d.get());
        ASSERT_NE (shape, nullptr);
        ASSERT_TRUE (shape->getFill().isColour());
        EXPECT_NE (shape->getFill().colour, juce::Colour());
        EXPECT_TRUE (d->replaceColour (shape->getFill().colour, juce::Colour (0xff1dafe7)));
    }
    {
        SCOPED_TRACE ("Icon Menu.svg: three dots of radius 1.5 in 15 x 3, white at alpha 0xb3");
        auto d = drawable ("Icon Menu.svg");
        EXPECT_EQ (d->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 15.0f, 3.0f));
        auto* dot = firstShape (d.get());
        ASSERT_NE (dot, nullptr);
        EXPECT_EQ (dot->getFill().colour, juce::Colour (0xb3ffffff));
        EXPECT_TRUE (d->replaceColour (juce::Colour (0xb3ffffff), juce::Colours::white));
    }
    {
        SCOPED_TRACE ("the switch pictures share one aspect ratio and show the knob right when on");
        auto on = drawable ("MivuToggleButton_active.svg");
        auto off = drawable ("MivuToggleButton_inactive.svg");
        const auto onBounds = on->getDrawableBounds(), offBounds = off->getDrawableBounds();
        EXPECT_FLOAT_EQ (onBounds.getWidth() / onBounds.getHeight(), offBounds.getWidth() / offBounds.getHeight());

        // Drawn as the settings draw them, turned by half a turn: the white
        // knob of "on" lies in the right half.
        const auto image = render (*on, 104, 60, juce::Colours::black, juce::MathConstants<float>::pi);
        EXPECT_EQ (image.getPixelAt (104 - 30, 30), juce::Colours::white);
        EXPECT_NE (image.getPixelAt (30, 30), juce::Colours::white);
    }
    {
        SCOPED_TRACE ("MivuBatteryMask.svg: card colour with a see-through battery window from 11 % to 89 %");
        auto mask = drawable ("MivuBatteryMask.svg");
        juce::Image image (juce::Image::ARGB, 40, 100, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::transparentBlack);
        mask->drawWithin (g, { 0.0f, 0.0f, 40.0f, 100.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);

        EXPECT_EQ (image.getPixelAt (1, 50), juce::Colour (0xff2c2e38));
        EXPECT_EQ (image.getPixelAt (20, 1), juce::Colour (0xff2c2e38));
        for (int y : { 20, 50, 85 })
            EXPECT_EQ (image.getPixelAt (20, y).getAlpha(), 0) << "window at y " << y;
    }
}

TEST (ScreenResources, FontsLoadAsTheirOwnTypefaces)
{
    struct Case { const char* file; const char* family; const char* style; };
    const Case cases[] = {
        { "JosefinSans-SemiBold.ttf", "Josefin Sans", "SemiBold" },
        { "OpenSans-Light.ttf", "Open Sans", "Light" },
        { "OpenSans-SemiBold.ttf", "Open Sans", "Semibold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto data = resource (c.file);
        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_TRUE (typeface->getStyle().containsIgnoreCase (c.style)) << typeface->getStyle();
    }
}
