#include "gui/browsers/SongBrowserEntryComponent.h"

#include "foundation/CoverImageHelper.h"
#include "foundation/DebugLog.h"
#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/SongInfoDialog.h"
#include "gui/dialogs/DeleteDialog.h"
#include "songs/SongEditBufferManager.h"

#include <utility>

namespace
{
    const juce::Identifier cacheUuidPropertyId { "cacheUuid" };
    const juce::Colour captionShadow { 0x66000000 };
}

SongBrowserEntryComponent::SongBrowserEntryComponent (juce::Colour colour, juce::ValueTree song, juce::ValueTree persistent,
                                                      juce::ValueTree runtime, HandleLookup lookup)
    : BrowserEntryComponent (colour, std::move (lookup), selectable),
      persistentRoot (persistent), runtimeRoot (runtime)
{
    songEntry.wrap (song);
    if (! songEntry.isWrapping() || ! song.hasType (SongEntry::SongId))
        return;

    songEntry.onNameChange = [this] (juce::String name)
    {
        nameCaption = name;
        repaint();
    };
    songEntry.onArtistChange = [this] (juce::String artist)
    {
        artistCaption = artist;
        repaint();
    };
    songEntry.onCoverImageChange = [this] (juce::Image cover)
    {
        tileImage = cover;
        repaint();
    };
    songEntry.startListening();

    uiProperties.wrap (runtimeRoot);

    // The grid follows the edit buffer's name for all its tiles at once
    // (selectForEditBufferName): one listener instead of one per song.
    editBufferSong.wrap (SongEditBufferManager::getEditBufferVT (runtimeRoot));

    songLibrary.wrap (runtimeRoot);
    songLibraryInterface.initIdle (runtimeRoot);

    const auto name = song.getProperty (SongEntry::NamePropertyId).toString();
    if (editBufferSong.isWrapping())
        setSelected (editBufferSong.getValueTree().getProperty (SongEntry::NamePropertyId).toString() == name);

    nameCaption = name;
    artistCaption = song.getProperty (SongEntry::ArtistPropertyId).toString();
    tileImage = CoverImageHelper::getCoverImage (song);
    repaint();

    setName (componentNamePrefix + name);

    const bool readOnly = SongEntry::isReadOnly (song);
    for (const auto& item : availableMenuItems)
        if (! readOnly || item.availableForReadOnly == forReadOnly)
            menuList.push_back (item);
}

SongBrowserEntryComponent::~SongBrowserEntryComponent() = default;

void SongBrowserEntryComponent::selectForEditBufferName (const juce::String& name)
{
    if (songEntry.isWrapping())
        setSelected (name == songEntry.getValueTree().getProperty (SongEntry::NamePropertyId).toString());
}

std::shared_ptr<BrowserEntryComponent> SongBrowserEntryComponent::ownHandle()
{
    return handleLookup ? handleLookup (this) : nullptr;
}

void SongBrowserEntryComponent::entryPaint (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setFont (tileFont);

    const auto drawCaption = [&g] (const juce::String& text, juce::Rectangle<int> line)
    {
        g.setColour (captionShadow);
        g.drawText (text, line.translated (1, 1), juce::Justification::left, true);
        g.setColour (juce::Colours::white);
        g.drawText (text, line, juce::Justification::left, true);
    };

    drawCaption (nameCaption, artistCaption.isNotEmpty() ? firstTextLine : secondTextLine);
    if (artistCaption.isNotEmpty())
        drawCaption (artistCaption, secondTextLine);
}

juce::String SongBrowserEntryComponent::getMenuItem (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) menuList.size()))
        return {};
    return menuList[(size_t) index].label;
}

void SongBrowserEntryComponent::doMenuItem (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) menuList.size()))
        return;

    switch (menuList[(size_t) index].id)
    {
        case infoItem: showInfo(); break;
        case duplicateItem: duplicate(); break;
        case deleteItem: askToDelete(); break;
        default: break;
    }
}

void SongBrowserEntryComponent::showInfo()
{
    // Both actions keep the tile alive: the song may leave the library while
    // its card is open, and its send button must still reach a tile.
    auto handle = ownHandle();
    juce::Component::SafePointer<SongBrowserEntryComponent> unlisted (this);
    auto dialog = std::make_unique<SongInfoDialog> (SongInfoDialog::fromSongTile);
    dialog->init (songEntry.getValueTree(), persistentRoot, runtimeRoot,
                  [handle, unlisted]
                  {
                      if (auto* tile = dynamic_cast<SongBrowserEntryComponent*> (handle.get()))
                          tile->loadHeldBy (handle);
                      else if (unlisted != nullptr)
                          unlisted->loadEntry();
                  },
                  [handle]
                  {
                      if (handle != nullptr)
                          handle->doMenuItem (2);
                  });
    BrowserLayers::showDialog (*this, std::move (dialog));
}

void SongBrowserEntryComponent::duplicate()
{
    const auto source = songEntry.getValueTree();
    const auto newName = songLibrary.getNextAvailableSongName (source.getProperty (SongEntry::NamePropertyId).toString());
    if (newName.isEmpty() || ! songLibrary.isWrapping())
        return;

    auto copy = source.createCopy();
    copy.setProperty (SongEntry::NamePropertyId, newName, nullptr);
    copy.setProperty (SongEntry::ReadOnlyPropertyId, false, nullptr);
    copy.removeProperty (cacheUuidPropertyId, nullptr);
    songLibrary.getValueTree().appendChild (copy, nullptr);
}

void SongBrowserEntryComponent::askToDelete()
{
    auto handle = ownHandle();
    const auto name = songEntry.getValueTree().getProperty (SongEntry::NamePropertyId).toString();
    auto dialog = std::make_unique<DeleteDialog> (name, [handle, name, runtime = runtimeRoot]
    {
        // The handle keeps this tile alive while the library drops it and the
        // browser lets go of it.
        auto keepAlive = handle;
        SongLibrary library;
        library.wrap (runtime);
        library.removeSong (name);
    });
    BrowserLayers::showDialog (*this, std::move (dialog));
}

void SongBrowserEntryComponent::loadEntry()
{
    loadHeldBy (ownHandle());
}

void SongBrowserEntryComponent::loadHeldBy (std::shared_ptr<BrowserEntryComponent> keep)
{
    // A song that left the library is not sent: its card says so.
    if (! songEntry.getValueTree().getParent().hasType (SongLibrary::SongLibraryId))
    {
        DebugLog ("SongBrowserEntryComponent", "Not sending the song " + nameCaption + ": it is no longer in the library");
        return;
    }

    // The facade keeps its functions after they ran, and it belongs to this
    // tile: the handle is let go once the load is over, from a posted
    // message, so a tile that left the grid is neither kept for ever nor
    // deleted inside its own facade's callback.
    auto handle = std::make_shared<std::shared_ptr<BrowserEntryComponent>> (std::move (keep));
    songLibraryInterface.loadSong (songEntry.getValueTree(),
                                   [this]
                                   {
                                       placeLoadingIndicator();
                                       uiProperties.setLoadingIndicatorVisible (true, false, false);
                                   },
                                   [this, handle]
                                   {
                                       uiProperties.setLoadingIndicatorVisible (false, false, false);
                                       if (auto last = std::exchange (*handle, nullptr))
                                           juce::MessageManager::callAsync ([last] {});
                                   },
                                   BrowserLayers::messageLater (findHost(), SongLibraryInterface::sendCutShortMessage));
}
