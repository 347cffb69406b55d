#pragma once

#include "content/ChildListWrapper.h"
#include "device/MivuProperties.h"
#include "gui/browsers/BrowserEntryComponent.h"
#include "gui/widgets/VerticalScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A library browser's grid of square tiles, filtered by a search text and
// scrolled by dragging an overlay that lies over every tile. Subclasses name
// their entries, enumerate them, match them against search tokens and build
// their tiles. The grid holds the only long-lived handle of each tile.
// Message thread only.
class BrowserListComponent : public juce::Component
{
public:
    BrowserListComponent();
    ~BrowserListComponent() override;

    virtual void setFilter (juce::String filter);
    virtual void newEntryCompClicked() = 0;
    virtual juce::Colour getBackgroundColour();
    virtual void derivedInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) = 0;
    virtual void forEachEntry (std::function<void (juce::ValueTree)> visit) = 0;
    virtual bool entryMatchesTag (juce::ValueTree entry, juce::String token) = 0;
    virtual BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistentRoot,
                                                                juce::ValueTree runtimeRoot) = 0;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);
    void rebuildBrowserEntryList();
    void addBrowserEntryComponent (juce::ValueTree entry);
    void removeBrowserEntryComponent (juce::ValueTree entry);

    // A library list's own reorderings: a child moved, or many at once (a
    // sort). The grid moves the tiles it has, builds none and lays out once;
    // only when its entries do not follow the list any more does it rebuild.
    void moveBrowserEntryComponent (int oldIndex, int newIndex);
    void reorderBrowserEntryComponents (const std::vector<int>& previousIndexOf);

    // Wires a library list's callbacks to the grid: an added child gets its
    // tile (then `afterAdd` runs with it), a removed one loses it, and
    // reorderings move tiles. The subclass then starts the list listening.
    void followList (ChildListWrapper& list, std::function<void (juce::ValueTree)> afterAdd = {});

    // Places the rows near the view in their cells (left-aligned, each cell
    // the tile and its margin all round) and parks the rest out of sight.
    // Before the grid has room for a tile, nothing is placed.
    void resized() override;

    // The search tokens of a filter text: split at commas, trimmed, leading
    // "#" stripped, lower-cased, empty pieces dropped.
    static juce::StringArray searchTokens (const juce::String& filter);

    // The search rules: a trimmed item of the comma-separated tag list, or
    // the lower-cased name, begins with the lower-cased term; an empty term
    // matches every entry. Presets and loops compare their tags as stored,
    // songs lower-cased. It runs for every entry at every key, so nothing
    // is copied.
    enum class TagCase { asStored, lowerCased };
    static bool tagOrNameBeginsWith (const juce::ValueTree& entry, const juce::Identifier& nameId, const juce::Identifier& tagListId,
                                     const juce::String& term, TagCase tagCase);

    // The grid's own handle of a tile; empty once the tile is no longer listed.
    std::shared_ptr<BrowserEntryComponent> findHandle (BrowserEntryComponent* tile) const;
    BrowserEntryComponent::HandleLookup getHandleLookup();

    const std::vector<std::shared_ptr<BrowserEntryComponent>>& getTiles() const noexcept { return tiles; }
    const juce::String& getFilter() const noexcept { return filterText; }

    // Tile side for a grid width; each cell adds the margin on every side.
    static float tileSideFor (float width) { return juce::jmin (width / 3.0f - 30.0f, 155.0f); }
    static int tilesPerRow (float width);
    // The height of the rows of n tiles.
    static int contentHeightFor (float width, int numTiles);

    // Tiles the layout has given bounds (placed or parked) so far: its work.
    int tilePlacements = 0;

    // The tile a click at this grid position would reach with the overlay out
    // of the way, and the mouse-up it gets there.
    void forwardClick (const juce::MouseEvent& e);

    MivuProperties mivuProperties;
    VerticalScrollOverlay scrollOverlay;
    juce::ValueTree persistentRoot, runtimeRoot;
    std::vector<std::shared_ptr<BrowserEntryComponent>> tiles;
    bool showNewEntryComponent = false;
    juce::String filterText;
    juce::String entryTypeWord;

    static constexpr int tileMargin = 10;

private:
    // Every entry the grid holds, in grid order, with its tile once built.
    // A tile the search hides stays built, out of sight, for the next search.
    struct Slot
    {
        juce::ValueTree entry;
        std::shared_ptr<BrowserEntryComponent> tile;
        bool built = false, shown = false;
    };

    bool passesFilter (const juce::ValueTree& entry, const juce::StringArray& tokens);
    void buildTile (Slot& slot);
    void showOrHide (Slot& slot, bool show);
    // tiles := the new-entry tile and the shown slots' tiles, in grid order.
    void collectShownTiles();
    // Whether the slots hold forEachEntry's entries in its order.
    bool followsEntries();
    void removeAllTiles();
    // Out of sight, at its size (or this side when it has none yet).
    void parkTile (BrowserEntryComponent& tile, int side);

    std::vector<Slot> slots;
    std::shared_ptr<BrowserEntryComponent> newEntryTile;

    // Only the tiles near the view are laid out: these were placed near it
    // last time, and these not laid out yet. Every other tile is out of
    // sight (parked, hidden, or never given a size).
    std::vector<std::weak_ptr<BrowserEntryComponent>> placedNearView, notYetPlaced;
    // The geometry of the last layout, and the first tile listed since that
    // may not be in its cell (tiles.size() when all are).
    int laidOutWidth = -1, laidOutHeight = -1, laidOutOffset = 0;
    size_t firstUnplaced = 0;
    bool layingOut = false;

    // Keeps the tiles' menu art parsed across rebuilds.
    juce::SharedResourcePointer<BrowserEntryComponent::MenuDots> menuDots;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListComponent)
};
