#include "gui/browsers/BrowserListComponent.h"

#include "gui/browsers/NewEntryComponent.h"
#include "gui/widgets/MivuColors.h"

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
    for (auto& tile : tiles)
        if (tile != nullptr)
            removeChildComponent (tile.get());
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
    rebuildBrowserEntryList();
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
    for (auto& tile : tiles)
        if (tile != nullptr)
            removeChildComponent (tile.get());
    tiles.clear();

    if (showNewEntryComponent)
    {
        auto newEntry = std::make_shared<NewEntryComponent> (getBackgroundColour(), entryTypeWord);
        addAndMakeVisible (*newEntry);
        newEntry->onClick = [this] { newEntryCompClicked(); };
        tiles.push_back (std::move (newEntry));
    }

    forEachEntry ([this] (juce::ValueTree entry) { addBrowserEntryComponent (entry); });
    resized();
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

bool BrowserListComponent::tagOrNameBeginsWith (const std::set<juce::String>& tags, const juce::String& name, juce::String term)
{
    term = term.toLowerCase();
    if (term.isEmpty())
        return true;

    for (auto& tag : tags)
        if (tag.startsWith (term))
            return true;

    return name.toLowerCase().startsWith (term);
}

void BrowserListComponent::addBrowserEntryComponent (juce::ValueTree entry)
{
    if (filterText.isNotEmpty())
    {
        bool shown = false;
        for (auto& token : searchTokens (filterText))
        {
            if (entryMatchesTag (entry, token))
            {
                shown = true;
                break;
            }
        }
        if (! shown)
            return;
    }

    std::shared_ptr<BrowserEntryComponent> tile (createBrowserEntryComponent (entry, persistentRoot, runtimeRoot));
    if (tile != nullptr)
        addAndMakeVisible (*tile);
    tiles.push_back (std::move (tile));
}

void BrowserListComponent::removeBrowserEntryComponent (juce::ValueTree entry)
{
    for (auto it = tiles.begin(); it != tiles.end(); ++it)
    {
        if (*it != nullptr && (*it)->getBrowserEntryVT() == entry)
        {
            auto tile = *it;
            tiles.erase (it);
            removeChildComponent (tile.get());
            return;
        }
    }
}

int BrowserListComponent::contentHeightFor (float width, int numTiles)
{
    const float cell = tileSideFor (width) + 30.0f;
    const float rows = (float) (int) ((float) numTiles / (width / cell) + 0.5f) + 1.0f;
    return (int) (cell * rows);
}

void BrowserListComponent::resized()
{
    if (tiles.empty())
        return;

    const float W = (float) getWidth();
    const int H = getHeight();
    scrollOverlay.setBounds (0, 0, getWidth(), H);

    const float d = tileSideFor (W);
    const int C = contentHeightFor (W, (int) tiles.size());

    int offset = 0;
    if (H < C)
    {
        scrollOverlay.setScrollRange ({ 0.0, (double) juce::jmax (0, C - H) });
        offset = (int) -scrollOverlay.getScrollPosition();
    }

    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::wrap;
    flex.alignContent = juce::FlexBox::AlignContent::flexStart;
    flex.alignItems = juce::FlexBox::AlignItems::center;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // An empty handle still takes its cell.
    juce::Component placeholder;
    for (auto& tile : tiles)
    {
        juce::FlexItem item (tile != nullptr ? *tile : placeholder);
        flex.items.add (item.withWidth (d).withHeight (d).withMargin ((float) tileMargin));
    }

    flex.performLayout (juce::Rectangle<float> (0.0f, (float) offset, W, (float) C));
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
