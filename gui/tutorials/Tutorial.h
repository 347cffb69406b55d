#pragma once

#include "gui/video/VideoPlaybackComponent.h"
#include "gui/video/VideoRoundCornerInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// One tile of the tutorials overlay: a tutorial's strings from the index and
// the player that shows its poster and plays its video, fitted into the tile
// with the video's aspect ratio over the overlay's own background.
class Tutorial : public juce::Component
{
public:
    enum StringIndex { nameIndex = 0, videoUrlIndex = 1, previewUrlIndex = 2 };

    Tutorial (juce::StringArray strings, juce::ValueTree runtimeRoot, const VideoRoundCornerInfo& cornerInfo);
    ~Tutorial() override;

    // A fresh player in place of the current one, which goes with its
    // download, temporary file and sound.
    void reset();

    // An index past the end reads as an empty text.
    juce::String getString (int index) const { return strings[index]; }

    VideoPlaybackComponent* getPlayer() const noexcept { return player.get(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    // 0 in its cell, 1 filling the overlay; driven by the overlay's animation.
    float fullscreenProgress = 0.0f;
    std::function<void()> onPlayStateChanged;
    std::function<void()> onLayoutNeeded;

    // Without a loaded video or a poster of at least this width the player
    // fills the tile.
    static constexpr int minimumPosterWidth = 3;
    static constexpr float ratioWithoutHeight = 1.33f;

private:
    std::unique_ptr<VideoPlaybackComponent> player;
    VideoRoundCornerInfo cornerInfo;
    juce::ValueTree runtimeRoot;
    juce::StringArray strings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tutorial)
};
