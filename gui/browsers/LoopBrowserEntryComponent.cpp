#include "gui/browsers/LoopBrowserEntryComponent.h"

#include "content/LoopList.h"
#include "foundation/CoverImageHelper.h"
#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/LoopInfoDialog.h"
#include "gui/dialogs/DeleteDialog.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

LoopBrowserEntryComponent::LoopBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistent, juce::ValueTree runtime,
                                                      HandleLookup lookup)
    : BrowserEntryComponent (MivuColors::BrowserBackground, std::move (lookup), selectable)
{
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    appProperties.wrap (persistent);
    loopEntry.wrap (entry);

    if (! loopEntry.isWrapping())
        return;

    loopEntry.onNameChange = [this] (juce::String name) { nameLabel.setText (name, juce::dontSendNotification); };
    loopEntry.onCoverImageChange = [this] (juce::Image cover)
    {
        tileImage = cover;
        repaint();
    };
    appProperties.onLastLoopChange = [this] (juce::ValueTree lastLoop)
    {
        if (lastLoop.getNumProperties() > 0)
            setSelected (loopEntry.getValueTree().getProperty (LoopEntry::NamePropertyId)
                         == lastLoop.getProperty (LoopEntry::NamePropertyId));
    };
    loopEntry.startListening();
    appProperties.startListening();

    nameLabel.setText (entry.getProperty (LoopEntry::NamePropertyId).toString(), juce::dontSendNotification);
    tileImage = CoverImageHelper::getCoverImage (entry);
}

LoopBrowserEntryComponent::~LoopBrowserEntryComponent() = default;

void LoopBrowserEntryComponent::entryResized (juce::Rectangle<int>)
{
    auto& font = MivuGUI::MivuFonts::headingFont();
    font.setHeight ((float) secondTextLine.getHeight() / 1.6f);
    nameLabel.setFont (font);
    nameLabel.setBounds (secondTextLine);
}

juce::String LoopBrowserEntryComponent::getMenuItem (int index)
{
    if (index < 0 || index >= (int) menuItems.size())
        return {};
    return menuItems[(size_t) index];
}

void LoopBrowserEntryComponent::doMenuItem (int index)
{
    switch (index)
    {
        case 0: showInfo(); break;
        case 1: duplicate(); break;
        case 2: askToDelete(); break;
        default: break;
    }
}

void LoopBrowserEntryComponent::showInfo()
{
    auto handle = handleLookup ? handleLookup (this) : nullptr;
    auto dialog = std::make_unique<LoopInfoDialog> (loopEntry.getValueTree());
    dialog->onLoad = [handle]
    {
        if (handle != nullptr)
            handle->loadEntry();
    };
    BrowserLayers::showDialog (*this, std::move (dialog));
}

void LoopBrowserEntryComponent::duplicate()
{
    auto entry = loopEntry.getValueTree();

    LoopList list;
    list.wrap (entry.getParent());
    list.createNewLoop (entry.getProperty (LoopEntry::NamePropertyId).toString() + " Copy",
                        0.0,
                        (double) entry.getProperty (LoopEntry::TempoPropertyId),
                        entry.getProperty (LoopEntry::KeyPropertyId).toString(),
                        entry.getProperty (LoopEntry::TagListPropertyId).toString(),
                        entry.getProperty (LoopEntry::DescriptionPropertyId).toString(),
                        CoverImageHelper::getCoverImage (entry));
}

void LoopBrowserEntryComponent::askToDelete()
{
    auto handle = handleLookup ? handleLookup (this) : nullptr;
    auto entry = loopEntry.getValueTree();

    // Loops have no file: leaving the list is the whole deletion. The handle
    // keeps the tile alive while the card is open.
    auto dialog = std::make_unique<DeleteDialog> (entry.getProperty (LoopEntry::NamePropertyId).toString(),
                                                  [handle, entry]() mutable
    {
        auto parent = entry.getParent();
        if (parent.isValid())
            parent.removeChild (entry, nullptr);
    });
    BrowserLayers::showDialog (*this, std::move (dialog));
}
