#pragma once

#include "gui/widgets/CloseButton.h"
#include "gui/widgets/ImageSelectionComponent.h"
#include "gui/widgets/SelectableImage.h"
#include "gui/widgets/VerticalScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The stock cover grid of the song edit dialog: the own-picture tile, then
// every embedded stock picture, scrolled by drag and wheel. Choosing a tile
// hands its picture to onImageChosen and hides the grid.
class DefaultImageDialog : public juce::Component
{
public:
    // With the flag the own-picture tile comes first; the only caller sets it.
    explicit DefaultImageDialog (bool withCameraRoll);
    ~DefaultImageDialog() override;

    // Matched against the embedded files' original names, ignoring case.
    inline static const juce::String stockImagesPrefix { "stock art" };

    // Original file names of the stock pictures in display order: the
    // resource names sorted ignoring case.
    static juce::StringArray stockImageNames();

    std::function<void (const juce::Image&)> onImageChosen;
    std::vector<std::unique_ptr<SelectableImage>> stockTiles;
    MivuGUI::CloseButton closeButton;
    ImageSelectionComponent cameraRollTile;
    std::vector<juce::Component*> flexItems;
    VerticalScrollOverlay scrollOverlay;

    // Tile side and content height of the last layout.
    float tileSize = 0.0f;
    int contentHeight = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void initCameraRoll (bool withCameraRoll);

private:
    static juce::StringArray stockResourceNames();
    void forwardClick (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultImageDialog)
};
