#include "gui/browsers/BrowserListComponent.h"

#include "gui/browsers/NewEntryComponent.h"
#include "gui/widgets/MivuColors.h"

#include <algorithm>
#include <cmath>

BrowserListComponent::BrowserListComponent()
{
    addAndMakeVisible (scrollOverlay);
    scrollOverlay.setAlwaysOnTop (true);
    scrollOverlay.onPositionChanged = [this] { resized(); };
    scrollOverlay.onClick = [this] (const juce::MouseEvent& e) { forwardClick (e); };
}

BrowserListComponent::~BrowserListComponent()
{
    *alive = false;
    removeAllTiles();
}

void BrowserListComponent::removeAllTiles()
{
    for (auto& slot : slots)
        if (slot.tile != nullptr)
            removeChildComponent (slot.tile.get());
    if (newEntryTile != nullptr)
        removeChildComponent (newEntryTile.get());
    slots.clear();
    tiles.clear();
    newEntryTile.reset();
    firstUnplaced = 0;
}

void BrowserListComponent::init (juce::ValueTree persistent, juce::ValueTree runtime)
{
    persistentRoot = persistent;
    runtimeRoot = runtime;
    derivedInit (persistentRoot, runtimeRoot);
}

void BrowserListComponent::setFilter (juce::String filter)
{
    filterText = filter;

    // Entries the grid did not hear of (or lost) call for a full rebuild.
    if (! followsEntries())
    {
        rebuildBrowserEntryList();
        return;
    }

    const auto tokens = searchTokens (filterText);
    for (auto& slot : slots)
        showOrHide (slot, passesFilter (slot.entry, tokens));

    collectShownTiles();
    resized();
}

juce::Colour BrowserListComponent::getBackgroundColour()
{
    return MivuColors::BrowserBackground;
}

std::shared_ptr<BrowserEntryComponent> BrowserListComponent::findHandle (BrowserEntryComponent* tile) const
{
    for (auto& handle : tiles)
        if (handle.get() == tile && tile != nullptr)
            return handle;
    return {};
}

BrowserEntryComponent::HandleLookup BrowserListComponent::getHandleLookup()
{
    // A tile may ask after its grid has gone (a card still open at shut-down).
    std::weak_ptr<bool> gridAlive = alive;
    return [this, gridAlive] (BrowserEntryComponent* tile) -> std::shared_ptr<BrowserEntryComponent>
    {
        if (gridAlive.expired())
            return {};
        return findHandle (tile);
    };
}

void BrowserListComponent::rebuildBrowserEntryList()
{
    removeAllTiles();

    if (showNewEntryComponent)
    {
        auto newEntry = std::make_shared<NewEntryComponent> (getBackgroundColour(), entryTypeWord);
        addAndMakeVisible (*newEntry);
        newEntry->onClick = [this] { newEntryCompClicked(); };
        newEntryTile = newEntry;
        tiles.push_back (std::move (newEntry));
    }

    forEachEntry ([this] (juce::ValueTree entry) { addBrowserEntryComponent (entry); });
    resized();
}

void BrowserListComponent::followList (ChildListWrapper& list, std::function<void (juce::ValueTree)> afterAdd)
{
    list.onChildAdded = [this, afterAdd] (juce::ValueTree child)
    {
        addBrowserEntryComponent (child);
        resized();
        if (afterAdd)
            afterAdd (child);
    };
    list.onChildRemoved = [this] (juce::ValueTree child)
    {
        removeBrowserEntryComponent (child);
        resized();
    };
    list.onChildOrderChanged = [this] (int oldIndex, int newIndex) { moveBrowserEntryComponent (oldIndex, newIndex); };
    list.onChildrenReordered = [this] (const std::vector<int>& previousIndexOf) { reorderBrowserEntryComponents (previousIndexOf); };
}

bool BrowserListComponent::followsEntries()
{
    size_t i = 0;
    bool same = true;
    forEachEntry ([&] (juce::ValueTree entry)
    {
        if (same && (i >= slots.size() || slots[i].entry != entry))
            same = false;
        ++i;
    });
    return same && i == slots.size();
}

void BrowserListComponent::moveBrowserEntryComponent (int oldIndex, int newIndex)
{
    const int n = (int) slots.size();
    if (oldIndex >= 0 && oldIndex < n && newIndex >= 0 && newIndex < n && oldIndex != newIndex)
    {
        auto moved = std::move (slots[(size_t) oldIndex]);
        slots.erase (slots.begin() + oldIndex);
        slots.insert (slots.begin() + newIndex, std::move (moved));
    }

    if (! followsEntries())
    {
        rebuildBrowserEntryList();
        return;
    }

    collectShownTiles();
    resized();
}

void BrowserListComponent::reorderBrowserEntryComponents (const std::vector<int>& previousIndexOf)
{
    if (previousIndexOf.size() == slots.size())
    {
        std::vector<bool> taken (slots.size(), false);
        bool permutation = true;

        for (auto i : previousIndexOf)
        {
            if (i < 0 || (size_t) i >= slots.size() || taken[(size_t) i])
            {
                permutation = false;
                break;
            }
            taken[(size_t) i] = true;
        }

        if (permutation)
        {
            std::vector<Slot> reordered;
            reordered.reserve (slots.size());
            for (auto i : previousIndexOf)
                reordered.push_back (std::move (slots[(size_t) i]));
            slots = std::move (reordered);
        }
    }

    if (! followsEntries())
    {
        rebuildBrowserEntryList();
        return;
    }

    collectShownTiles();
    resized();
}

void BrowserListComponent::collectShownTiles()
{
    firstUnplaced = 0;
    tiles.clear();
    tiles.reserve (slots.size() + 1);
    if (newEntryTile != nullptr)
        tiles.push_back (newEntryTile);
    for (auto& slot : slots)
        if (slot.shown)
            tiles.push_back (slot.tile);
}

juce::StringArray BrowserListComponent::searchTokens (const juce::String& filter)
{
    juce::StringArray tokens;
    for (auto piece : juce::StringArray::fromTokens (filter, ",", ""))
    {
        piece = piece.trim();
        while (piece.startsWithChar ('#'))
            piece = piece.substring (1);
        piece = piece.toLowerCase();
        if (piece.isNotEmpty())
            tokens.add (piece);
    }
    return tokens;
}

namespace
{
    using CharPointer = juce::String::CharPointerType;

    // The text from `start` to `end`, lower-cased if asked, begins with `term`.
    bool beginsWith (CharPointer start, CharPointer end, CharPointer term, bool lowerCased)
    {
        for (auto t = term.getAndAdvance(); t != 0; t = term.getAndAdvance())
        {
            if (start == end)
                return false;
            auto c = start.getAndAdvance();
            if (lowerCased)
                c = juce::CharacterFunctions::toLowerCase (c);
            if (c != t)
                return false;
        }
        return true;
    }

    juce::String lowerCased (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (juce::CharacterFunctions::toLowerCase (c) != c)
                return text.toLowerCase();
        }
        return text;
    }
}

bool BrowserListComponent::tagOrNameBeginsWith (const juce::ValueTree& entry, const juce::Identifier& nameId,
                                               const juce::Identifier& tagListId, const juce::String& anyCaseTerm, TagCase tagCase)
{
    const auto term = lowerCased (anyCaseTerm);
    if (term.isEmpty())
        return true;

    const auto text = [&entry] (const juce::Identifier& id)
    {
        const auto* value = entry.getPropertyPointer (id);
        return value != nullptr ? value->toString() : juce::String();
    };

    // The name first: most matches end there, without the tags' look-up.
    const auto termStart = term.getCharPointer();
    const auto name = text (nameId);
    if (beginsWith (name.getCharPointer(), name.getCharPointer().findTerminatingNull(), termStart, true))
        return true;

    const auto tagList = text (tagListId);
    // Each item between commas, trimmed.
    auto item = tagList.getCharPointer();
    while (! item.isEmpty())
    {
        auto end = item;
        while (! end.isEmpty() && *end != ',')
            ++end;

        auto first = item, last = end;
        while (first != last && first.isWhitespace())
            ++first;
        while (last != first)
        {
            auto before = last;
            --before;
            if (! before.isWhitespace())
                break;
            last = before;
        }
        if (beginsWith (first, last, termStart, tagCase == TagCase::lowerCased))
            return true;

        if (end.isEmpty())
            break;
        item = end + 1;
    }
    return false;
}

bool BrowserListComponent::passesFilter (const juce::ValueTree& entry, const juce::StringArray& tokens)
{
    if (filterText.isEmpty())
        return true;

    for (auto& token : tokens)
        if (entryMatchesTag (entry, token))
            return true;

    return false;
}

void BrowserListComponent::buildTile (Slot& slot)
{
    slot.tile.reset (createBrowserEntryComponent (slot.entry, persistentRoot, runtimeRoot));
    slot.built = true;
    if (slot.tile != nullptr)
        addAndMakeVisible (*slot.tile);
}

void BrowserListComponent::showOrHide (Slot& slot, bool show)
{
    // A search touches only the tiles it shows or hides: reaching every
    // tile of a large library costs more than the matching.
    if (slot.shown == show && (slot.built || ! show))
        return;

    slot.shown = show;
    if (show && ! slot.built)
        buildTile (slot);
    else if (slot.tile != nullptr)
        slot.tile->setVisible (show);
}

void BrowserListComponent::addBrowserEntryComponent (juce::ValueTree entry)
{
    Slot slot { entry, nullptr, false, passesFilter (entry, searchTokens (filterText)) };
    if (slot.shown)
    {
        buildTile (slot);
        firstUnplaced = juce::jmin (firstUnplaced, tiles.size());
        tiles.push_back (slot.tile);
        notYetPlaced.push_back (slot.tile);
    }
    slots.push_back (std::move (slot));
}

void BrowserListComponent::removeBrowserEntryComponent (juce::ValueTree entry)
{
    for (auto it = slots.begin(); it != slots.end(); ++it)
    {
        if (it->entry != entry)
            continue;

        auto tile = it->tile;
        const bool shown = it->shown;
        slots.erase (it);

        if (shown)
        {
            firstUnplaced = 0;
            for (auto t = tiles.begin(); t != tiles.end(); ++t)
            {
                if (*t == tile)
                {
                    tiles.erase (t);
                    break;
                }
            }
        }

        if (tile != nullptr)
            removeChildComponent (tile.get());
        return;
    }
}

int BrowserListComponent::tilesPerRow (float width)
{
    const double cell = (double) tileSideFor (width) + 2.0 * tileMargin;
    int perRow = 0;
    for (double remaining = (double) width; ! (cell > remaining); remaining -= cell)
        ++perRow;
    return juce::jmax (1, perRow);
}

int BrowserListComponent::contentHeightFor (float width, int numTiles)
{
    // Every row of cells, the last row's margin included: the scroll stops
    // with the last row in view.
    const double cell = (double) tileSideFor (width) + 2.0 * tileMargin;
    const int perRow = tilesPerRow (width);
    const int rows = (juce::jmax (0, numTiles) + perRow - 1) / perRow;
    return (int) (cell * (double) rows);
}

void BrowserListComponent::parkTile (BrowserEntryComponent& tile, int side)
{
    const int w = tile.getWidth() > 0 ? tile.getWidth() : side;
    const int h = tile.getHeight() > 0 ? tile.getHeight() : side;
    tile.setBufferedToImage (false);
    tile.setBounds (-2 * w - 10000, 0, w, h);
    ++tilePlacements;
}

void BrowserListComponent::resized()
{
    if (tiles.empty() || layingOut)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    const float W = (float) getWidth();
    const int H = getHeight();
    scrollOverlay.setBounds (0, 0, getWidth(), H);

    const float d = tileSideFor (W);

    // Too narrow for a tile (no width yet, behind the splash): the tiles in
    // sight go out of it, new ones wait unplaced until the grid has room.
    if (d <= 0.0f)
    {
        for (auto& handle : placedNearView)
            if (auto tile = handle.lock(); tile != nullptr && tile->getParentComponent() == this)
                parkTile (*tile, 0);
        placedNearView.clear();
        laidOutWidth = -1;
        return;
    }

    // The range follows the content both ways, and the position stays in it:
    // wheel, drag and glide stop at the first and the last row.
    const int C = contentHeightFor (W, (int) tiles.size());
    scrollOverlay.setScrollRange ({ 0.0, (double) juce::jmax (0, C - H) });
    const double position = scrollOverlay.getScrollPosition();
    if (const auto inRange = scrollOverlay.getScrollRange().clipValue (position); inRange != position)
        scrollOverlay.setScrollPosition (inRange);
    const int offset = H < C ? (int) -scrollOverlay.getScrollPosition() : 0;

    // The cells of a wrapping row of equal boxes, left-aligned, worked out
    // directly: the cost is that of the tiles near the view.
    const double side = (double) d, cell = side + 2.0 * tileMargin;
    const int perRow = tilesPerRow (W);

    // Moving a tile of a window costs tens of microseconds, so tiles more
    // than a screen above or below the view wait parked out of sight: a
    // reordering or a scroll step moves only the tiles near the view.
    const int margin = juce::jmax (H, 1000);
    const int bandTop = -margin, bandBottom = H + margin;

    const auto top = (float) offset;
    const auto parkedSide = (int) d;
    std::vector<std::shared_ptr<BrowserEntryComponent>> placed;
    auto layOut = [&] (size_t i)
    {
        auto* tile = tiles[i].get();
        if (tile == nullptr)
            return;

        const auto left = (float) ((double) (i % (size_t) perRow) * cell + tileMargin);
        const float y = (float) ((double) (i / (size_t) perRow) * cell + tileMargin) + top;
        const auto bounds = juce::Rectangle<int>::leftTopRightBottom ((int) left, (int) y, (int) (left + d), (int) (y + d));
        if (bounds.getBottom() < bandTop || bounds.getY() > bandBottom)
            return;

        placed.push_back (tiles[i]);
        // A tile near the view keeps its drawing, so moving it repaints nothing.
        tile->setBufferedToImage (true);
        tile->setBounds (bounds);
        ++tilePlacements;
    };

    // Tiles only appended since a layout of the same geometry leave every
    // earlier tile where it is: only the new ones are placed or parked.
    const bool sameGeometry = getWidth() == laidOutWidth && H == laidOutHeight && offset == laidOutOffset;
    const size_t from = sameGeometry ? juce::jmin (firstUnplaced, tiles.size()) : 0;

    const auto rows = (tiles.size() + (size_t) perRow - 1) / (size_t) perRow;
    const auto rowAt = [&] (double y) { return (y - tileMargin - (double) top) / cell; };
    const auto firstRow = (size_t) juce::jmax (0.0, std::floor (rowAt ((double) bandTop - side)) - 1.0);
    const auto lastRow = (size_t) juce::jlimit (0.0, (double) rows, std::ceil (rowAt ((double) bandBottom)) + 1.0);
    for (auto i = juce::jmax (from, firstRow * (size_t) perRow); i < juce::jmin (tiles.size(), (lastRow + 1) * (size_t) perRow); ++i)
        layOut (i);

    // The tiles placed last time that are not placed now, and new ones, are
    // parked at the tile size.
    std::vector<BrowserEntryComponent*> placedNow;
    for (auto& tile : placed)
        placedNow.push_back (tile.get());
    std::sort (placedNow.begin(), placedNow.end());
    const auto parkUnplaced = [&] (std::vector<std::weak_ptr<BrowserEntryComponent>>& waiting)
    {
        for (auto& handle : waiting)
        {
            auto tile = handle.lock();
            if (tile != nullptr && tile->getParentComponent() == this && ! std::binary_search (placedNow.begin(), placedNow.end(), tile.get()))
                parkTile (*tile, parkedSide);
        }
    };

    if (from == 0)
    {
        parkUnplaced (placedNearView);
        placedNearView.clear();
    }
    parkUnplaced (notYetPlaced);
    notYetPlaced.clear();
    placedNearView.insert (placedNearView.end(), placed.begin(), placed.end());

    laidOutWidth = getWidth();
    laidOutHeight = H;
    laidOutOffset = offset;
    firstUnplaced = tiles.size();
}

void BrowserListComponent::forwardClick (const juce::MouseEvent& e)
{
    const auto overlayBounds = scrollOverlay.getBounds();
    const auto position = e.getEventRelativeTo (this).getPosition();

    scrollOverlay.setBounds ({});
    auto* target = getComponentAt (position);
    scrollOverlay.setBounds (overlayBounds);

    if (target == nullptr || target == this || target == &scrollOverlay)
        return;

    auto forwarded = e.getEventRelativeTo (target);
    target->mouseUp (forwarded);
}
