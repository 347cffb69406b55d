#include "gui/browsers/BrowserEntryComponent.h"

#include "gui/browsers/BrowserLayers.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

#include <BinaryData.h>

#include <iterator>

namespace
{
    std::unique_ptr<juce::Drawable> recolouredMenuDots (juce::Colour colour)
    {
        auto drawable = juce::Drawable::createFromImageData (BinaryData::Icon_Menu_svg, (size_t) BinaryData::Icon_Menu_svgSize);
        if (drawable != nullptr)
            drawable->replaceColour (juce::Colour (0xb3ffffff), colour);
        return drawable;
    }
}

BrowserEntryComponent::MenuDots::MenuDots()
    : white (recolouredMenuDots (juce::Colours::white)),
      shadow (recolouredMenuDots (juce::Colour (0x66000000)))
{
}

juce::Image BrowserEntryComponent::ScaledPictures::get (const juce::Image& picture, int width, int height)
{
    // Newest last; an entry holds its picture, so no other picture can take
    // over its pixels' address while it is kept.
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
    {
        if (it->picture == picture && it->scaled.getWidth() == width && it->scaled.getHeight() == height)
        {
            auto found = std::move (*it);
            recent.erase (std::next (it).base());
            recent.push_back (std::move (found));
            return recent.back().scaled;
        }
    }

    // Drawn as a paint would draw it, with the same resampling.
    juce::Image scaled (picture.hasAlphaChannel() ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (scaled);
        g.drawImage (picture, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::stretchToFit);
    }

    if (recent.size() >= kept)
        recent.erase (recent.begin());
    recent.push_back ({ picture, scaled });
    return scaled;
}

BrowserEntryComponent::BrowserEntryComponent (juce::Colour colour, HandleLookup lookup, CanBeVisuallySelected canBeSelectedFlag)
    : tileFont (MivuGUI::MivuFonts::headingFont()),
      handleLookup (std::move (lookup)),
      defaultImage (juce::ImageCache::getFromMemory (BinaryData::Stock_art_0_1_mivu_png, BinaryData::Stock_art_0_1_mivu_pngSize)),
      canBeSelected (canBeSelectedFlag == selectable),
      tileColour (colour)
{
    setName ("BrowserEntryComponent");
}

BrowserEntryComponent::~BrowserEntryComponent() = default;

void BrowserEntryComponent::setSelected (bool shouldBeSelected)
{
    if (! canBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void BrowserEntryComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const float wf = (float) w, hf = (float) h;
    const float half = (float) frameThickness / 2.0f;

    tileBounds = getLocalBounds().toFloat();
    selectionFrame = { half, half, juce::jmax (0.0f, wf - 2.0f * half), juce::jmax (0.0f, hf - 2.0f * half) };

    if (! menuButtonHidden)
        menuButtonArea = { 0.77f * wf, 0.1f * wf, 0.125f * wf, 0.025f * wf };

    iconArea = { 0.3f * wf, hf / 2.0f - 0.26f * wf, 0.4f * wf, 0.4f * wf };

    const int m = (int) juce::jmin (0.12f * hf, 26.0f);
    firstTextLine = { w / 2 - (w - 30) / 2, (int) (0.71f * hf) - m / 2, w - 30, m };
    secondTextLine = firstTextLine.translated (0, (int) ((float) m * 1.1f));

    tileFont = MivuGUI::MivuFonts::headingFont().withHeight ((float) m);

    entryResized ({ 0, 0, w, w });
}

void BrowserEntryComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);

    const auto& picture = tileImage.isValid() ? tileImage : defaultImage;
    if (picture.isValid() && ! tileBounds.isEmpty())
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int width = juce::roundToInt (tileBounds.getWidth() * scale), height = juce::roundToInt (tileBounds.getHeight() * scale);
        g.drawImage (scaledPictures->get (picture, juce::jmax (1, width), juce::jmax (1, height)), tileBounds,
                     juce::RectanglePlacement::stretchToFit);
    }

    entryPaint (g, tileBounds);

    // The thick rounded outline and the square around it mask the picture's
    // corners into a rounded tile on the grid's background.
    g.setColour (tileColour);
    g.drawRoundedRectangle (tileBounds, (float) cornerSize, (float) (2 * frameThickness));
    const float half = (float) frameThickness / 2.0f;
    g.drawRect (tileBounds.expanded (half), (float) frameThickness);

    if (canBeSelected && selected)
    {
        g.setColour (MivuColors::BrowserTileSelection);
        g.drawRoundedRectangle (selectionFrame, (float) cornerSize, (float) frameThickness);
    }

    if (menuButtonArea.getWidth() > 2.0f)
    {
        if (menuDots->shadow != nullptr)
            menuDots->shadow->drawWithin (g, menuButtonArea.translated (1.0f, 1.0f), juce::RectanglePlacement::centred, 1.0f);
        if (menuDots->white != nullptr)
            menuDots->white->drawWithin (g, menuButtonArea, juce::RectanglePlacement::centred, 1.0f);
    }
}

void BrowserEntryComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto hit = menuButtonArea.toNearestInt();
    const auto p = e.getPosition();

    if (getNumMenuItems() >= 1
        && p.x >= hit.getX() - menuHitMargin && p.y >= hit.getY() - menuHitMargin
        && p.x < hit.getRight() + menuHitMargin && p.y < hit.getBottom() + menuHitMargin)
    {
        openMenu();
        return;
    }

    doMenuItem (0);
}

juce::Rectangle<int> BrowserEntryComponent::getPictureArea() const
{
    const int top = frameThickness, bottom = firstTextLine.getY() - 2;
    const int side = juce::jmax (0, juce::jmin (getWidth() - 2 * frameThickness, bottom - top));
    return { (getWidth() - side) / 2, top + (bottom - top - side) / 2, side, side };
}

void BrowserEntryComponent::placeLoadingIndicator()
{
    if (auto* main = MainComponent::find (this))
        main->placeLoadingIndicator (*this, getPictureArea());
}

void BrowserEntryComponent::parentHierarchyChanged()
{
    if (auto* host = DialogHost::findFrom (*this))
        lastHost = host;
}

juce::Component* BrowserEntryComponent::findHost()
{
    if (auto* host = DialogHost::findFrom (*this))
        return host;
    return lastHost.getComponent();
}

juce::Point<int> BrowserEntryComponent::getMenuAnchor() const
{
    return { (int) (menuButtonArea.getX() + menuButtonArea.getWidth() / 2.0f) + 8,
             (int) (menuButtonArea.getY() + menuButtonArea.getHeight()) + 3 };
}

void BrowserEntryComponent::openMenu()
{
    std::vector<std::pair<int, juce::String>> items;
    for (int i = 0; i < getNumMenuItems(); ++i)
        items.emplace_back (i + 1, getMenuItem (i));

    // The popup outlives nothing of the tile's but this pointer; a tile
    // removed meanwhile is simply not asked.
    juce::Component::SafePointer<BrowserEntryComponent> self (this);
    auto popup = std::make_unique<MivuGUI::HorizontalPopupMenuComponent> (items, [self] (int id)
    {
        if (self != nullptr)
            self->doMenuItem (id - 1);
    });

    BrowserLayers::showPopup (*this, std::move (popup), getMenuAnchor());
}
