#pragma once

#include "device/MivuProperties.h"
#include "gui/dialogs/InfoDialogBase.h"
#include "gui/widgets/DragScrollableText.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEntry.h"

#include <functional>
#include <memory>

// The card of one song: name, artist, cover, tempo, key, tags and
// description, and "SEND TO MIVU", enabled only while the device is
// connected. While the device's song has unsaved changes a warning icon sits
// beside the button. The card reads the song's tree at every paint.
class SongInfoDialog : public InfoDialogBase
{
public:
    enum DialogType : int
    {
        fromSongTile = 1,
        fromNewSongCheck = 2
    };

    explicit SongInfoDialog (DialogType type);
    ~SongInfoDialog() override;

    // The persistent root is not read. `second` becomes the second button's
    // action; this card never shows that button.
    void init (juce::ValueTree song, juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot,
               std::function<void()> send, std::function<void()> second);

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;

    // "120" for 120, "92.5" for 92.5: six significant digits, no trailing zeros.
    static juce::String tempoText (float tempo);

    // The note with both spellings and " Major" or " Minor" from the song's
    // first tuning; a song without one reads "C Minor".
    static juce::String keyText (juce::ValueTree song);

    // `font`, or a smaller size of it, in which `text` fits `width`; never
    // below a legible minimum.
    static juce::Font fittingFont (const juce::String& text, juce::Font font, float width);
    static constexpr float minimumValueHeight = 11.0f;

    inline static const juce::String sendButtonText { "SEND TO MIVU" };
    inline static const juce::String goneText { "This song is no longer in the library." };

    const juce::Colour titleColour { 0xffffffff };
    const juce::Colour bodyColour { 0xbfffffff };
    SongEntry songEntry;
    DialogType dialogType;
    bool modified = false;
    SongEditBufferInterface editBufferInterface;
    MivuProperties mivuProperties;
    juce::Rectangle<int> warningArea;
    std::function<void()> sendAction;
    std::unique_ptr<juce::Drawable> overwriteWarningIcon;
    DragScrollableText tagView, descriptionView;

private:
    void setUpTextView (DragScrollableText& view, const juce::String& text);
    void followConnection (int status);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoDialog)
};
