#include "gui/browsers/PresetBrowserEntryComponent.h"

#include "content/PresetList.h"
#include "foundation/DebugLog.h"
#include "foundation/ValueTreeHelpers.h"
#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/PresetInfoDialog.h"
#include "gui/dialogs/DeleteDialog.h"

PresetBrowserEntryComponent::PresetBrowserEntryComponent (juce::Colour colour, juce::ValueTree entry, juce::ValueTree persistent,
                                                          juce::ValueTree runtime, HandleLookup lookup)
    : BrowserEntryComponent (colour, std::move (lookup), selectable)
{
    presetEntry.wrap (entry);
    if (! presetEntry.isWrapping())
        return;

    persistentRoot = persistent;
    runtimeRoot = runtime;
    uiProperties.wrap (runtime);

    presetEntry.onNameChange = [this] (juce::String) { repaint(); };
    presetEntry.onCoverImageChange = [this] (juce::Image)
    {
        tileImage = presetEntry.getCoverImage();
        repaint();
    };
    presetEntry.startListening();
    presetInterface.initIdle (persistent, runtime);

    tileImage = presetEntry.getCoverImage();
    setName (componentNamePrefix + entry.getProperty (PresetEntry::NamePropertyId).toString());
}

PresetBrowserEntryComponent::~PresetBrowserEntryComponent() = default;

bool PresetBrowserEntryComponent::isReadOnly() const
{
    const auto entry = presetEntry.getValueTree();
    return entry.hasProperty (PresetEntry::ReadOnlyPropertyId) && (bool) entry.getProperty (PresetEntry::ReadOnlyPropertyId);
}

void PresetBrowserEntryComponent::entryPaint (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto name = presetEntry.getValueTree().getProperty (PresetEntry::NamePropertyId).toString();
    g.setFont (tileFont);
    g.setColour (juce::Colour (0x66000000));
    g.drawText (name, secondTextLine.translated (1, 1), juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white);
    g.drawText (name, secondTextLine, juce::Justification::centredLeft, true);
}

juce::String PresetBrowserEntryComponent::getMenuItem (int index)
{
    const auto& items = isReadOnly() ? readOnlyMenu : userMenu;
    if (index < 0 || index >= (int) items.size())
        return {};
    return items[(size_t) index];
}

void PresetBrowserEntryComponent::doMenuItem (int index)
{
    if (! presetEntry.isWrapping())
        return;

    if (index == 0)
        showInfo();
    else if (index == 1 && isReadOnly())
        duplicate();
    else if (index == 1)
        askToDelete();
}

void PresetBrowserEntryComponent::showInfo()
{
    auto handle = handleLookup ? handleLookup (this) : nullptr;
    // The card's own handle carries the load: by its LOAD the grid may have
    // let go of this tile, and a look-up would come back empty.
    BrowserLayers::showDialog (*this, std::make_unique<PresetInfoDialog> (presetEntry.getValueTree(), runtimeRoot, [handle]
    {
        if (auto* tile = dynamic_cast<PresetBrowserEntryComponent*> (handle.get()))
            tile->loadHeldBy (handle);
    }));
}

void PresetBrowserEntryComponent::askToDelete()
{
    auto handle = handleLookup ? handleLookup (this) : nullptr;
    auto entry = presetEntry.getValueTree();

    // The preset manager deletes the file once the entry has left its list.
    BrowserLayers::showDialog (*this, std::make_unique<DeleteDialog> (entry.getProperty (PresetEntry::NamePropertyId).toString(),
                                                                      [handle, entry]() mutable
    {
        auto parent = entry.getParent();
        if (parent.isValid())
            parent.removeChild (entry, nullptr);
    }));
}

void PresetBrowserEntryComponent::duplicate()
{
    auto entry = presetEntry.getValueTree();
    auto list = entry.getParent();
    if (! list.isValid())
        return;

    const auto name = getNextAvailableName (entry.getProperty (PresetEntry::NamePropertyId).toString(),
                                                              maxNameLength, [list] (juce::String candidate)
    {
        return list.getChildWithProperty (PresetEntry::NamePropertyId, candidate).isValid();
    });
    if (name.isEmpty())
    {
        DebugLog ("PresetBrowserEntryComponent", "No free name for a copy of the preset " + entry.getProperty (PresetEntry::NamePropertyId).toString());
        return;
    }

    auto copy = entry.createCopy();
    copy.setProperty (PresetEntry::NamePropertyId, name, nullptr);
    copy.setProperty (PresetEntry::UuidPropertyId, juce::Uuid().toDashedString(), nullptr);
    copy.removeProperty (PresetEntry::ReadOnlyPropertyId, nullptr);
    list.appendChild (copy, nullptr);
}

void PresetBrowserEntryComponent::loadEntry()
{
    loadHeldBy (handleLookup ? handleLookup (this) : nullptr);
}

void PresetBrowserEntryComponent::loadHeldBy (std::shared_ptr<BrowserEntryComponent> handle)
{
    auto entry = presetEntry.getValueTree();
    const auto mode = MivuMode::getModeId (entry.getParent().getProperty (PresetList::ModePropertyId).toString());

    bool known = false;
    for (const auto& m : MivuMode::modeData)
        known = known || m.id == mode;

    // Its file went while its card was open: there is nothing left to send.
    if (! entry.getParent().isValid() || ! known)
    {
        DebugLog ("PresetBrowserEntryComponent", "Not loading the preset " + entry.getProperty (PresetEntry::NamePropertyId).toString()
                                                     + ": it is no longer in a preset list");
        return;
    }

    auto started = [this]
    {
        placeLoadingIndicator();
        uiProperties.setLoadingIndicatorVisible (true, false, false);
    };

    auto finished = [this, handle]
    {
        uiProperties.setLoadingIndicatorVisible (false, false, false);

        // The finished function holds this tile; let it go once it has run.
        if (auto keep = std::static_pointer_cast<PresetBrowserEntryComponent> (handle))
            juce::MessageManager::callAsync ([keep] { keep->presetInterface.onLoadComplete = nullptr; });
    };

    presetInterface.loadPreset (mode, entry, std::move (started), std::move (finished),
                                BrowserLayers::messageLater (findHost(), PresetLibraryInterface::loadCutShortMessage));
}
