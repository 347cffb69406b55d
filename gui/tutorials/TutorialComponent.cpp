#include "gui/tutorials/TutorialComponent.h"
#include "foundation/SignalStack.h"
#include "foundation/OutsideText.h"

#include "foundation/DebugLog.h"
#include "gui/tutorials/PageOverlayClicks.h"
#include "platform/CheckedFetch.h"
#include "platform/CloudHost.h"

TutorialComponent::TutorialComponent (juce::ValueTree runtimeRootToUse, bool narrowLayout, bool growOnPlayToUse,
                                      const VideoRoundCornerInfo& info)
    : juce::Thread ("DownloadTutorialIndex"),
      narrow (narrowLayout),
      waitingAnimation (std::make_unique<MivuWaitingAnimation>()),
      cornerInfo (info),
      growOnPlay (growOnPlayToUse),
      runtimeRoot (runtimeRootToUse)
{
    setName ("TutorialComponent");

    addAndMakeVisible (*waitingAnimation);

    pageScrollOverlay.setVisible (true);
    addAndMakeVisible (pageScrollOverlay);
    pageScrollOverlay.setAlwaysOnTop (true);
    initDragScrollCallbacks();

    runtimeProperties.wrap (runtimeRoot);
    uiProperties.wrap (runtimeRoot);
    safeThis = this;

    addAndMakeVisible (closeButton);
    closeButton.setAlwaysOnTop (true);
    closeButton.onClick = [this] { uiProperties.setValue (false, UiProperties::TutorialsViewStatePropertyId, true); };

    startThread();
}

TutorialComponent::~TutorialComponent()
{
    stopTimer();

    if (isThreadRunning())
    {
        signalThreadShouldExit();
        // A read stalled inside the stream returns once it is cancelled.
        indexCanceller.cancel();
        stopThread (destructionStopMs);
    }

    // Tiles lie on the pages: they go first, while their pages still exist.
    growingTile = grownTile = nullptr;
    tiles.clear();
    pages.clear();
}

juce::String TutorialComponent::getIndexUrl()
{
    return CloudHost::resolve (indexPath);
}

juce::ValueTree TutorialComponent::parseIndex (const juce::String& text)
{
    // A server's answer: text JUCE's parser would run past or loop on is
    // no document.
    if (! OutsideText::isSafeToParseAsXml (text))
        return {};

    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);

    if (auto root = document.getDocumentElement())
        return juce::ValueTree::fromXml (*root);

    return {};
}

void TutorialComponent::logFailure (const juce::String& why)
{
    // One line per kind of failure, not one every retry; a stop is no failure.
    if (why != lastFailure && ! threadShouldExit())
        DebugLog ("TutorialComponent", why + "; trying again every 2 s");
    lastFailure = why;
}

juce::ValueTree TutorialComponent::downloadIndex()
{
    const auto address = getIndexUrl();
    if (address.isEmpty())
    {
        logFailure ("tutorial index not fetched: no cloud host is set");
        return {};
    }

    CheckedFetch::Request request;
    request.what = "tutorial index";
    request.address = address;
    request.logSource = "TutorialComponent";
    request.logFailures = false;  // logged once per kind below, not every retry
    request.canceller = &indexCanceller;
    request.shouldStop = [this] { return threadShouldExit(); };

    CheckedFetch::BodyOptions options;
    options.maxBytes = maxIndexBytes;
    options.chunkBytes = readChunkBytes;
    options.needsLength = true;
    options.progress = [this] (juce::int64 got, juce::int64 total)
    {
        if (waitingAnimation != nullptr && total > 0)
            waitingAnimation->progress.store ((float) got / (float) total);
    };

    const auto fetched = CheckedFetch::fetch (request, options);
    if (threadShouldExit())
        return {};

    if (! fetched.ok)
    {
        logFailure (fetched.error);
        return {};
    }

    // Anything but 200 is an error page, never the index.
    if (fetched.status != 200)
    {
        logFailure (CheckedFetch::fail (request, fetched.address, "HTTP status " + juce::String (fetched.status)));
        return {};
    }

    const auto& body = fetched.data;
    auto index = parseIndex (body.toString());
    if (! index.isValid())
        logFailure ("the tutorial index from " + fetched.address + " is not an XML document");

    return index;
}

void TutorialComponent::run()
{
    SignalStack::ensureForThisThread();

    while (! threadShouldExit())
    {
        auto index = downloadIndex();

        if (index.isValid() && ! threadShouldExit())
        {
            juce::MessageManager::callAsync ([safe = safeThis, index]
            {
                if (safe != nullptr)
                    safe->initVideoComponents (index);
            });
            return;
        }

        wait (retryWaitMs);
    }
}

void TutorialComponent::initVideoComponents (juce::ValueTree index)
{
    signalThreadShouldExit();

    // Each tile brings a player with threads and timers of its own.
    const int count = juce::jmin (index.getNumChildren(), maxTutorials);
    if (index.getNumChildren() > maxTutorials)
        DebugLog ("TutorialComponent", "the tutorial index lists " + juce::String (index.getNumChildren())
                                           + " tutorials, over the limit of " + juce::String (maxTutorials)
                                           + "; only the first " + juce::String (maxTutorials) + " are shown");

    for (int i = 0; i < count; ++i)
    {
        const auto entry = index.getChild (i);
        juce::StringArray strings { entry.getProperty (nameAttribute).toString(),
                                    entry.getProperty (videoAttribute).toString(),
                                    entry.getProperty (previewAttribute).toString() };

        const auto tileCorners = cornerInfo.backgroundComponent != nullptr
                                     ? cornerInfo
                                     : VideoRoundCornerInfo { this, gradientTop, gradientBottom };

        auto* tile = tiles.add (std::make_unique<Tutorial> (strings, runtimeRoot, tileCorners));
        tile->setName ("Tut-" + juce::String (i));
        tile->reset();
        tile->onPlayStateChanged = [this, tile] { playStateChanged (*tile); };
        tile->onLayoutNeeded = [this] { resized(); };
    }

    initPages();
    waitingAnimation.reset();
    stopThread (builtStopMs);
    resized();
}

void TutorialComponent::initPages()
{
    pages.clear();
    const int perPage = narrow ? 9 : 6;
    TutorialPage* page = nullptr;

    for (int i = 0; i < tiles.size(); ++i)
    {
        if (i % perPage == 0)
        {
            page = pages.add (std::make_unique<TutorialPage>());
            page->tilesPerPage = perPage;
            addAndMakeVisible (*page);
        }

        auto* tile = tiles.getUnchecked (i);
        page->tiles.add (tile);
        page->addAndMakeVisible (*tile);
    }
}

void TutorialComponent::initDragScrollCallbacks()
{
    pageScrollOverlay.onPositionChanged = [this] (double) { resized(); };
    pageScrollOverlay.onClick = [this] (const juce::MouseEvent& e) { forwardClickBelowPages (pageScrollOverlay, *this, e, false); };
    pageScrollOverlay.onDoubleClick = [this] (const juce::MouseEvent& e) { forwardClickBelowPages (pageScrollOverlay, *this, e, true); };
    pageScrollOverlay.onPageChanged = [] (int) {};
}

void TutorialComponent::playStateChanged (Tutorial& tile)
{
    for (auto* other : tiles)
    {
        if (other == &tile || other->getPlayer() == nullptr || ! other->getPlayer()->isVideoLoaded())
            continue;

        other->reset();

        // Its video is gone, so it goes back into its cell at once rather
        // than staying grown or half grown.
        other->fullscreenProgress = 0.0f;
        if (growingTile == other)
            growingTile = nullptr;
        if (grownTile == other)
        {
            grownTile = nullptr;
            pageScrollOverlay.setVisible (true);
        }
    }

    if (! growOnPlay)
        return;

    if (tile.getPlayer() != nullptr && tile.getPlayer()->isPlaying())
    {
        growingTile = &tile;
        grownTile = nullptr;
    }
    else
    {
        grownTile = &tile;
    }

    startTimer (animationIntervalMs);
}

void TutorialComponent::timerCallback()
{
    if (growingTile == nullptr)
    {
        stopTimer();
        return;
    }

    if (grownTile != nullptr)
    {
        grownTile->fullscreenProgress -= animationStep;
        if (grownTile->fullscreenProgress <= 0.0f)
        {
            grownTile->fullscreenProgress = 0.0f;
            if (growingTile == grownTile)
                growingTile = nullptr;
            grownTile = nullptr;
            pageScrollOverlay.setVisible (true);
        }
    }
    else
    {
        growingTile->fullscreenProgress += animationStep;
        if (growingTile->fullscreenProgress >= 1.0f)
        {
            growingTile->fullscreenProgress = 1.0f;
            grownTile = growingTile;
            stopTimer();
            pageScrollOverlay.setVisible (false);
        }
    }

    resized();
}

void TutorialComponent::handleFullscreen (Tutorial* grown, Tutorial* growing, juce::Rectangle<int> target)
{
    auto* tile = grown != nullptr ? grown : growing;
    if (tile == nullptr)
        return;

    const float f = tile->fullscreenProgress;
    const auto cell = tile->getBounds();
    const int w = (int) ((float) (target.getWidth() - cell.getWidth()) * f + (float) cell.getWidth());
    const int h = (int) ((float) (target.getHeight() - cell.getHeight()) * f + (float) cell.getHeight());

    const juce::Point<int> oldCentre (cell.getX() + cell.getWidth() / 2, cell.getY() + cell.getHeight() / 2);
    const juce::Point<int> targetCentre (target.getX() + target.getWidth() / 2, target.getY() + target.getHeight() / 2);
    const int cx = (int) ((float) (targetCentre.x - oldCentre.x) * f + (float) oldCentre.x);
    const int cy = (int) ((float) (targetCentre.y - oldCentre.y) * f + (float) oldCentre.y);

    tile->setSize (w, h);
    tile->setCentrePosition (cx, cy);
    tile->toFront (false);
}

void TutorialComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (gradientTop, 0.0f, gradientBottom, (float) getHeight()));
    g.fillAll();
}

void TutorialComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (10, 10, 25, 25);

    if (tiles.isEmpty())
    {
        if (waitingAnimation != nullptr)
            waitingAnimation->setBounds (w / 2 - 75, h / 2 - 75, 150, 150);
        return;
    }

    const bool shouldBeNarrow = h > 0 && aspectThreshold > (float) w / (float) h;
    if (shouldBeNarrow != narrow)
    {
        narrow = shouldBeNarrow;
        initPages();
    }

    // Only a new count re-lays the overlay out: that also puts its position
    // back on a page, which must not happen in the middle of a drag.
    if (pageScrollOverlay.numPages != pages.size())
        pageScrollOverlay.setNumPages (pages.size());

    // The range runs over every tile's width, not every page's, so a drag
    // can pass the last page before it snaps back.
    pageScrollOverlay.pagePosition.setLimits ({ 0.0, (double) tiles.size() * w });
    pageScrollOverlay.setBounds (0, 0, w, h);

    const double position = pageScrollOverlay.pagePosition.getPosition();
    for (int j = 0; j < pages.size(); ++j)
    {
        auto* page = pages.getUnchecked (j);
        page->setBounds ((int) (-position + (double) j * w), 0, w, h);
        page->resized();
    }

    handleFullscreen (grownTile, growingTile, { 0, 0, w, h });
}
