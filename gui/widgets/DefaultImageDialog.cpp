#include "gui/widgets/DefaultImageDialog.h"

#include "BinaryData.h"
#include "gui/widgets/MivuColors.h"

juce::StringArray DefaultImageDialog::stockResourceNames()
{
    // Built from the resource table each time, so the set follows what is embedded.
    juce::StringArray resourceNames;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).containsIgnoreCase (stockImagesPrefix))
            resourceNames.add (BinaryData::namedResourceList[i]);

    resourceNames.sort (true);
    return resourceNames;
}

juce::StringArray DefaultImageDialog::stockImageNames()
{
    juce::StringArray fileNames;
    for (auto& name : stockResourceNames())
        fileNames.add (BinaryData::getNamedResourceOriginalFilename (name.toRawUTF8()));

    return fileNames;
}

DefaultImageDialog::DefaultImageDialog (bool withCameraRoll)
    : cameraRollTile (juce::Colours::white.withAlpha ((juce::uint8) 0xbf), MivuColors::InputFieldBackground)
{
    initCameraRoll (withCameraRoll);
}

DefaultImageDialog::~DefaultImageDialog() = default;

void DefaultImageDialog::initCameraRoll (bool withCameraRoll)
{
    if (withCameraRoll)
    {
        addAndMakeVisible (cameraRollTile);
        flexItems.push_back (&cameraRollTile);
        cameraRollTile.onImageChanged = [this]
        {
            if (onImageChosen)
                onImageChosen (cameraRollTile.image);
            setVisible (false);
        };
    }

    for (auto& name : stockResourceNames())
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        auto tile = std::make_unique<SelectableImage> (data, size);
        auto* raw = tile.get();
        raw->onClick = [this, raw]
        {
            if (onImageChosen)
                onImageChosen (raw->getImage());
            setVisible (false);
        };
        addAndMakeVisible (*raw);
        flexItems.push_back (raw);
        stockTiles.push_back (std::move (tile));
    }

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (scrollOverlay);
    scrollOverlay.setAlwaysOnTop (true);
    scrollOverlay.onPositionChanged = [this] { resized(); };
    scrollOverlay.onClick = [this] (const juce::MouseEvent& e) { forwardClick (e); };
}

void DefaultImageDialog::forwardClick (const juce::MouseEvent& e)
{
    // The overlay's click, moved into the grid's coordinates, reaches the
    // tile under it; the overlay is out of the way for the search.
    const auto overlayBounds = scrollOverlay.getBounds();
    scrollOverlay.setBounds (overlayBounds.withSize (0, 0));
    const auto position = e.getEventRelativeTo (this).position;
    auto* found = getComponentAt (position);
    scrollOverlay.setBounds (overlayBounds);

    if (found != nullptr && found != this)
        found->mouseUp (e.withNewPosition (found->getBounds().getCentre().toFloat()));
}

void DefaultImageDialog::paint (juce::Graphics& g)
{
    g.setColour (MivuColors::InfoDialogBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.1f * (float) getHeight());
}

void DefaultImageDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    closeButton.setBounds (10, 10, 25, 25);

    if (flexItems.empty())
        return;

    tileSize = juce::jmin ((float) w / 3.0f - 50.0f, 155.0f);
    scrollOverlay.setBounds (40, 0, w, h);

    // Rows as if (50 + tile) px made one column, rounded, plus a spare row.
    const float columns = (float) w / (50.0f + tileSize);
    contentHeight = (int) ((float) ((int) ((float) flexItems.size() / columns + 0.5f) + 1) * (50.0f + tileSize));

    int top = 0;
    if (h < contentHeight)
    {
        scrollOverlay.setScrollRange ({ 0.0, (double) (contentHeight - h) });
        top = -(int) scrollOverlay.getScrollPosition();
    }

    juce::FlexBox grid;
    grid.flexDirection = juce::FlexBox::Direction::row;
    grid.flexWrap = juce::FlexBox::Wrap::wrap;
    grid.alignContent = juce::FlexBox::AlignContent::flexStart;
    grid.alignItems = juce::FlexBox::AlignItems::center;
    grid.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    const float margin = 0.019f * (float) w;
    for (auto* item : flexItems)
        grid.items.add (juce::FlexItem (*item).withWidth (tileSize).withHeight (tileSize)
                            .withFlex (0.0f, 1.0f, 0.0f).withMargin (margin));

    grid.performLayout (juce::Rectangle<int> (40, top, w - 40, contentHeight).toFloat());
}
