#include "gui/header/HeaderSongComponent.h"

#include "BinaryData.h"
#include "content/TuningLibrary.h"
#include "foundation/CoverImageHelper.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"
#include "songs/SongEditBufferManager.h"

namespace
{
    constexpr float gap = 3.0f;

    // Hands the dialog to the nearest main component; without one it is
    // dropped unseen.
    void showInMain (juce::Component& opener, std::unique_ptr<DialogBase> dialog)
    {
        if (auto* main = MainComponent::find (&opener))
            main->addDialog (dialog.release());
    }
}

HeaderSongComponent::HeaderSongComponent()
    : defaultCover (juce::ImageCache::getFromMemory (BinaryData::Stock_art_0_1_mivu_png, BinaryData::Stock_art_0_1_mivu_pngSize)),
      pencilIcon (juce::Drawable::createFromImageData (BinaryData::HeaderPencil_svg, (size_t) BinaryData::HeaderPencil_svgSize))
{
    setName ("HeaderSongComponent");
}

HeaderSongComponent::~HeaderSongComponent() = default;

void HeaderSongComponent::init (juce::ValueTree persistent, juce::ValueTree runtime)
{
    persistentRoot = persistent;
    runtimeRoot = runtime;

    songLibrary.wrap (runtime);

    editBufferInterface.wrap (runtime);
    editBufferInterface.onEditBufferModifiedChange = [this] (bool)
    {
        resized();
        repaint();
    };
    editBufferInterface.startListening();

    songLibraryInterface.init (runtime);

    deviceProperties.wrap (runtime);
    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        setEnabled (status == MivuProperties::connected);

        // A dialog on a song of a device that came or went is out of date:
        // every card of the flow closes and none of its steps runs later.
        if (openDialog != nullptr)
            openDialog->endFlow();

        if (overwriteCard != nullptr)
            overwriteCard->setVisible (false);

        openDialog = nullptr;
        overwriteCard = nullptr;
        repaint();
    };
    deviceProperties.startListening();

    uiProperties.wrap (runtime);

    editBufferSong.wrap (SongEditBufferManager::getEditBufferVT (runtime));
    editBufferSong.onNameChange = [this] (juce::String name)
    {
        displayedName = name;
        resized();
        repaint();
    };
    editBufferSong.onCoverImageChange = [this] (juce::Image)
    {
        resized();
        repaint();
    };
    editBufferSong.startListening();
}

bool HeaderSongComponent::isConnected() const
{
    return ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId)
           == MivuProperties::connected;
}

juce::String HeaderSongComponent::getSongNameWithOptionalModifiedIndicator() const
{
    if (! isEnabled())
        return disconnectedName;

    return displayedName + (showsModified() ? "*" : "");
}

bool HeaderSongComponent::showsModified() const
{
    return isEnabled() && editBufferInterface.isEditBufferModified();
}

juce::String HeaderSongComponent::fitName (float width) const
{
    const auto font = nameFont();
    const auto whole = getSongNameWithOptionalModifiedIndicator();

    if (font.getStringWidthFloat (whole) <= width)
        return whole;

    // The name gives way, never the mark behind it.
    const auto name = isEnabled() ? displayedName : disconnectedName;
    const juce::String mark = showsModified() ? "*" : "";
    auto shortened = [&] (int length) { return name.substring (0, length).trimEnd() + "..." + mark; };

    int fitting = -1;
    for (int low = 0, high = name.length() - 1; low <= high;)
    {
        const int middle = (low + high) / 2;

        if (font.getStringWidthFloat (shortened (middle)) <= width)
        {
            fitting = middle;
            low = middle + 1;
        }
        else
        {
            high = middle - 1;
        }
    }

    return fitting >= 0 ? shortened (fitting) : mark;
}

juce::Font HeaderSongComponent::nameFont() const
{
    return MivuGUI::MivuFonts::headingFont().withHeight (baseTextSize / 1.6f);
}

void HeaderSongComponent::enablementChanged()
{
    displayedName = isEnabled() ? ValueTreeWrapper::readValue<juce::String> (editBufferSong.getValueTree(), SongEntry::NamePropertyId)
                                : disconnectedName;
    resized();
    repaint();
}

void HeaderSongComponent::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    if (isEnabled())
    {
        juce::Rectangle<float> area (0.0f, 0.0f, w, h);
        area.removeFromLeft (gap);
        coverArea = area.removeFromLeft (0.8f * h);
        area.removeFromLeft (gap);
        pencilArea = area.removeFromRight (h);
        area.removeFromRight (gap);
        textArea = area;
    }
    else
    {
        coverArea = coverArea.withWidth (0.0f);
        pencilArea = pencilArea.withWidth (0.0f);
        textArea = { 0.0f, 0.0f, w, h };
    }

    const float textWidth = juce::jmin (textArea.getWidth(), nameFont().getStringWidthFloat (getSongNameWithOptionalModifiedIndicator()));
    drawnName = fitName (textWidth);
    textArea = textArea.withSizeKeepingCentre (textWidth, textArea.getHeight());

    coverArea.setX (textArea.getX() - gap - coverArea.getWidth());
    pencilArea.setX (textArea.getRight() + gap);
}

void HeaderSongComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (MivuColors::EditorBg);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (bounds, 6.0f, 0.5f);

    const float alpha = isEnabled() ? 1.0f : 0.4f;

    if (textArea.getWidth() > 0.0f)
    {
        const auto font = nameFont();
        g.setFont (font);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        g.drawText (drawnName, textArea.translated (0.0f, 0.1f * font.getHeight()),
                    juce::Justification::centred, true);
    }

    if (coverArea.getWidth() > 0.0f)
    {
        auto cover = CoverImageHelper::getCoverImage (editBufferSong.getValueTree());

        if (! cover.isValid() || cover.getWidth() <= 0)
            cover = defaultCover;

        g.drawImage (cover, coverArea, juce::RectanglePlacement::centred);

        // Painting the box colour over the image's corners rounds them.
        const float corner = 0.2f * coverArea.getHeight();
        g.setColour (MivuColors::EditorBg);
        g.drawRoundedRectangle (coverArea, corner, 2.0f);
        g.drawRoundedRectangle (coverArea.expanded (0.5f), corner, 4.0f);
    }

    if (pencilArea.getWidth() > 0.0f && pencilIcon != nullptr)
    {
        const float inset = 0.2f * pencilArea.getHeight();
        const auto area = pencilArea.withSizeKeepingCentre (juce::jmax (0.0f, pencilArea.getWidth() - 2.0f * inset),
                                                            juce::jmax (0.0f, pencilArea.getHeight() - 2.0f * inset));
        pencilIcon->drawWithin (g, area, juce::RectanglePlacement::centred, alpha);
    }
}

void HeaderSongComponent::mouseUp (const juce::MouseEvent&)
{
    // Disabled until the first change to connected, even when the device was
    // there before: a box that says "No device connected" opens nothing.
    if (! isEnabled() || ! isConnected())
        return;

    const auto name = ValueTreeWrapper::readValue<juce::String> (editBufferSong.getValueTree(), SongEntry::NamePropertyId);
    const auto entry = songLibrary.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, name);
    const auto suggestedName = entry.isValid() && SongEntry::isReadOnly (entry) ? songLibrary.getNextAvailableSongName (name)
                                                                                : juce::String();

    auto safe = juce::Component::SafePointer<HeaderSongComponent> (this);

    songLibraryInterface.editSong (
        editBufferSong.getValueTree(),
        [safe, suggestedName] (juce::ValueTree song, SongLibraryInterface::NameCheck check,
                               SongLibraryInterface::ConfirmStep save, SongLibraryInterface::ApplyStep apply)
        {
            if (safe != nullptr)
                safe->showEditor (song, suggestedName, std::move (check), std::move (save), std::move (apply));
        },
        [safe] (juce::String newName, SongLibraryInterface::Continuation overwrite, SongLibraryInterface::Continuation goBack)
        {
            if (safe != nullptr)
                safe->confirmOverwrite (newName, std::move (overwrite), std::move (goBack));
        },
        [safe]
        {
            if (safe != nullptr)
                safe->uiProperties.setLoadingIndicatorVisible (true, false, false);
        },
        [safe]
        {
            if (safe != nullptr)
                safe->uiProperties.setLoadingIndicatorVisible (false, false, false);
        },
        [safe] (juce::String message)
        {
            if (safe != nullptr)
                showInMain (*safe, std::make_unique<TextDialog> (message));
        });
}

void HeaderSongComponent::showEditor (juce::ValueTree song, const juce::String& suggestedName,
                                      SongLibraryInterface::NameCheck nameCheck, SongLibraryInterface::ConfirmStep saveStep,
                                      SongLibraryInterface::ApplyStep applyStep)
{
    auto safe = juce::Component::SafePointer<HeaderSongComponent> (this);
    const auto device = deviceProperties.getValueTree();

    auto dialog = std::make_unique<SongEditDialogComponent> (
        song, suggestedName, runtimeRoot.getChildWithName (TuningLibrary::TuningLibraryId),
        [device]
        {
            return ValueTreeWrapper::readValue<int> (device, MivuProperties::ConnectionStatusPropertyId) == MivuProperties::connected;
        },
        std::move (nameCheck), std::move (saveStep), std::move (applyStep),
        [safe]
        {
            if (safe != nullptr)
                safe->openDialog = nullptr;
        });

    openDialog = dialog.get();
    showInMain (*this, std::move (dialog));
}

void HeaderSongComponent::confirmOverwrite (const juce::String& name, SongLibraryInterface::Continuation overwrite,
                                            SongLibraryInterface::Continuation goBack)
{
    auto dialog = std::make_unique<TwoButtonDialog> ("\"" + name + "\" already exists in the Browser.",
                                                     TwoButtonDialog::ButtonAction { "GO BACK", goBack },
                                                     TwoButtonDialog::ButtonAction { "OVERWRITE", overwrite },
                                                     goBack);
    dialog->closeButton.setVisible (false);
    overwriteCard = dialog.get();
    showInMain (*this, std::move (dialog));
}
