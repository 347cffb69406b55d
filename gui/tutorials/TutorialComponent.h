#pragma once

#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/tutorials/Tutorial.h"
#include "gui/tutorials/TutorialPage.h"
#include "gui/video/VideoRoundCornerInfo.h"
#include "gui/widgets/CloseButton.h"
#include "gui/widgets/MivuWaitingAnimation.h"
#include "gui/widgets/PageScrollOverlay.h"
#include "platform/CheckedFetch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

// The tutorials overlay below the header. Its thread fetches the tutorial
// index from the cloud host while a waiting animation shows the progress;
// the index becomes one tile per tutorial on pages dragged sideways, and the
// tile whose video plays grows to fill the overlay.
class TutorialComponent : public juce::Component,
                          public juce::Thread,
                          private juce::Timer
{
public:
    inline static const juce::Colour gradientTop { 0xff434343 };
    inline static const juce::Colour gradientBottom { 0xff2d2d2d };

    // The index on the cloud host.
    inline static const juce::String indexPath { "tutorials/Tutorials.otix" };
    inline static const juce::Identifier nameAttribute { "Name" };
    inline static const juce::Identifier videoAttribute { "URLMp4" };
    inline static const juce::Identifier previewAttribute { "PreviewImgURL" };

    static constexpr float aspectThreshold = 1.95f;
    static constexpr int readChunkBytes = 16;
    static constexpr int retryWaitMs = 2000;
    // Limits on what the host sends: an index over maxIndexBytes is refused
    // (and tried again), and tiles beyond maxTutorials are not made.
    static constexpr juce::int64 maxIndexBytes = 1024 * 1024;
    static constexpr int maxTutorials = 200;
    static constexpr int destructionStopMs = 2000;
    static constexpr int builtStopMs = 1000;
    static constexpr int animationIntervalMs = 33;
    static constexpr float animationStep = 1.0f / 9.0f;

    // narrowLayout: the first layout holds 9 tiles a page (else 6);
    // growOnPlay: a playing tile grows to fill the overlay.
    TutorialComponent (juce::ValueTree runtimeRoot, bool narrowLayout, bool growOnPlay,
                       const VideoRoundCornerInfo& cornerInfo);
    ~TutorialComponent() override;

    void run() override;

    void initVideoComponents (juce::ValueTree index);
    void initPages();
    void initDragScrollCallbacks();
    void handleFullscreen (Tutorial* grown, Tutorial* growing, juce::Rectangle<int> target);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the screen shows, for its owner and tests.
    const juce::OwnedArray<Tutorial>& getTiles() const noexcept { return tiles; }
    const juce::OwnedArray<TutorialPage>& getPages() const noexcept { return pages; }
    MivuWaitingAnimation* getWaitingAnimation() const noexcept { return waitingAnimation.get(); }
    PageScrollOverlay& getPageScrollOverlay() noexcept { return pageScrollOverlay; }
    MivuGUI::CloseButton& getCloseButton() noexcept { return closeButton; }
    Tutorial* getGrowingTile() const noexcept { return growingTile; }
    Tutorial* getGrownTile() const noexcept { return grownTile; }
    bool isNarrowLayout() const noexcept { return narrow; }

    // The index's address on the cloud host; empty without a host.
    static juce::String getIndexUrl();

    // Every child element of the root is one tutorial; null when the text
    // is not an XML document.
    static juce::ValueTree parseIndex (const juce::String& text);

private:
    // One fetch of the index: the parsed tree, or an invalid one when the
    // attempt failed.
    juce::ValueTree downloadIndex();
    void logFailure (const juce::String& why);
    void playStateChanged (Tutorial& tile);
    void timerCallback() override;

    bool narrow = true;
    RuntimeProperties runtimeProperties;
    UiProperties uiProperties;
    MivuGUI::CloseButton closeButton;
    std::unique_ptr<MivuWaitingAnimation> waitingAnimation;
    juce::OwnedArray<TutorialPage> pages;
    juce::OwnedArray<Tutorial> tiles;
    PageScrollOverlay pageScrollOverlay;
    Tutorial* growingTile = nullptr;
    Tutorial* grownTile = nullptr;
    VideoRoundCornerInfo cornerInfo;
    bool growOnPlay = true;
    juce::ValueTree runtimeRoot;

    // Ends a stalled read when the overlay goes.
    CheckedFetch::Canceller indexCanceller;
    juce::String lastFailure;
    // Made on the message thread for the download thread's posted call: JUCE
    // makes a component's weak reference lazily, without a lock.
    juce::Component::SafePointer<TutorialComponent> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialComponent)
};
