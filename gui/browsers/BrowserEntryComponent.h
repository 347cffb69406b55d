#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// One square tile of a library browser: a picture inside a rounded frame of
// the tile colour, an optional white selection frame, and three dots that
// open the tile's actions as a popup. A click anywhere else runs action 0.
class BrowserEntryComponent : public juce::Component
{
public:
    using HandleLookup = std::function<std::shared_ptr<BrowserEntryComponent> (BrowserEntryComponent*)>;

    enum CanBeVisuallySelected : int
    {
        notSelectable = 0,
        selectable = 1
    };

    BrowserEntryComponent (juce::Colour tileColour, HandleLookup handleLookup, CanBeVisuallySelected canBeSelected);
    ~BrowserEntryComponent() override;

    virtual void setSelected (bool shouldBeSelected);
    virtual juce::ValueTree getBrowserEntryVT() = 0;
    virtual void entryPaint (juce::Graphics& g, juce::Rectangle<float> bounds) = 0;
    virtual void entryResized (juce::Rectangle<int> square) = 0;
    virtual int getNumMenuItems() = 0;
    virtual juce::String getMenuItem (int index) = 0;
    virtual void doMenuItem (int index) = 0;
    virtual void loadEntry() = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;

    // The picture's part above the captions, inside the frame: a square
    // centred across the tile, where a waiting indicator hides no text.
    juce::Rectangle<int> getPictureArea() const;

    // Asks the window to put the loading overlay's indicator into this
    // tile's picture for the transfer it is about to start.
    void placeLoadingIndicator();

    // The window's dialog host above the tile, or the last one it was shown
    // under: a tile the grid let go of while its card was open (a rebuild)
    // still reaches the window. nullptr when there is none.
    juce::Component* findHost();

    // Builds the popup of the tile's actions and hands it to the window's
    // host, anchored just below the dots.
    void openMenu();

    // The anchor of the popup in this tile's coordinates.
    juce::Point<int> getMenuAnchor() const;

    bool isSelected() const noexcept { return selected; }

    juce::Rectangle<int> firstTextLine, secondTextLine;
    juce::Image tileImage;
    bool menuButtonHidden = false;
    juce::Font tileFont;
    HandleLookup handleLookup;
    juce::Rectangle<float> iconArea;
    juce::Image defaultImage;
    juce::Rectangle<float> menuButtonArea;
    bool selected = false;
    const bool canBeSelected;
    juce::Rectangle<float> tileBounds, selectionFrame;
    int frameThickness = 5;
    int cornerSize = 13;
    juce::Colour tileColour;

    static constexpr int menuHitMargin = 10;

    // The two recoloured copies of "Icon Menu.svg", parsed once while any
    // tile or grid holds this through a juce::SharedResourcePointer; every
    // tile draws these same two.
    struct MenuDots
    {
        MenuDots();
        std::unique_ptr<juce::Drawable> white, shadow;
    };

    juce::SharedResourcePointer<MenuDots> menuDots;

    // Pictures already drawn at a tile's size, so a repaint copies pixels
    // instead of resampling the whole picture. Shared by all tiles (many
    // show the same default picture); the last few are kept.
    class ScaledPictures
    {
    public:
        juce::Image get (const juce::Image& picture, int width, int height);

    private:
        struct Scaled
        {
            juce::Image picture, scaled;
        };

        static constexpr size_t kept = 64;
        std::vector<Scaled> recent;
    };

    juce::SharedResourcePointer<ScaledPictures> scaledPictures;

private:
    juce::Component::SafePointer<juce::Component> lastHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserEntryComponent)
};
