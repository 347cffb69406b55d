#include "gui/widgets/PageScrollOverlay.h"

PageScrollOverlay::PageScrollOverlay (bool)
{
    setName ("DragScrollOverlay");

    auto& behaviour = pagePosition.behaviour;
    behaviour.flickVelocity = 150.0f;
    behaviour.fastSpeed = 5000.0f;
    behaviour.slowSpeed = 2400.0f;
    behaviour.pageWidth = -1.0f;
    behaviour.minDragFraction = 0.3f;

    addAndMakeVisible (pageSelector);
    pageSelector.setAlwaysOnTop (true);

    pageSelector.onPageSelected = [this] (int target) { pageRequested (target); };
    pagePosition.addListener (this);
    behaviour.onPageChanged = [this] (int page) { pageChangedTo (page); };
    setInterceptsMouseClicks (true, true);
}

void PageScrollOverlay::setNumPages (int count)
{
    numPages = count;
    pagePosition.behaviour.numPages = count;
    resized();
}

int PageScrollOverlay::currentPage() const
{
    const double width = (double) getWidth();
    return width > 0.0 ? (int) (pagePosition.getPosition() / width + 0.5) : 0;
}

void PageScrollOverlay::animateToNextPage() { flipOnePage (1.0); }
void PageScrollOverlay::animateToPrevPage() { flipOnePage (-1.0); }

void PageScrollOverlay::flipOnePage (double direction)
{
    // 21 drag steps in immediate succession over a tenth of a page: the
    // release velocity measured over the shortest step time is about one
    // page width per second, a flick for the behaviour, which then flips
    // exactly one page.
    const double step = direction * 0.005 * getWidth();

    pagePosition.beginDrag();
    for (int i = 0; i <= 20; ++i)
        pagePosition.drag (step * i);
    pagePosition.endDrag();
}

void PageScrollOverlay::pageRequested (int target)
{
    const int current = currentPage();

    if (target < current)
        animateToPrevPage();
    else if (target > current)
        animateToNextPage();

    if (target != current)
    {
        flipTarget = target;
        seeking = true;
    }
}

void PageScrollOverlay::pageChangedTo (int page)
{
    if (page >= 0 && page < (int) pageSelector.pageButtons.size())
    {
        for (size_t i = 0; i < pageSelector.pageButtons.size(); ++i)
            pageSelector.pageButtons[i]->setToggleState ((int) i == page, juce::dontSendNotification);
        pageSelector.currentPage = page;
    }

    if (seeking)
    {
        const int current = currentPage();
        if (current < flipTarget)
            animateToNextPage();
        else if (current > flipTarget)
            animateToPrevPage();
        else
            seeking = false;
    }

    if (onPageChanged)
        onPageChanged (page);
}

PageScrollOverlay::~PageScrollOverlay()
{
    pagePosition.removeListener (this);
}

int PageScrollOverlay::axisCoordinate (const juce::MouseEvent& e) const
{
    return horizontal ? e.getPosition().x : e.getPosition().y;
}

void PageScrollOverlay::mouseDown (const juce::MouseEvent& e)
{
    dragEventCount = 0;
    dragged = false;
    mouseDownPos = axisCoordinate (e);
    pagePosition.beginDrag();
}

void PageScrollOverlay::mouseDrag (const juce::MouseEvent& e)
{
    // The first four drag events move nothing; dragging left shows later pages.
    if (dragEventCount >= 4)
    {
        pagePosition.drag ((double) (mouseDownPos - axisCoordinate (e)));
        dragged = true;
    }

    if (dragEventCount < maxDragEvents)
        ++dragEventCount;
}

void PageScrollOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (dragEventCount < maxDragEvents && std::abs (axisCoordinate (e) - mouseDownPos) < clickSlop && onClick)
        onClick (e);

    dragEventCount = 0;

    if (dragged)
        pagePosition.endDrag();
}

void PageScrollOverlay::mouseDoubleClick (const juce::MouseEvent& e) { if (onDoubleClick) onDoubleClick (e); }
void PageScrollOverlay::mouseMove (const juce::MouseEvent& e)        { if (onMouseMove) onMouseMove (e); }
void PageScrollOverlay::mouseEnter (const juce::MouseEvent& e)       { if (onMouseEnter) onMouseEnter (e); }
void PageScrollOverlay::mouseExit (const juce::MouseEvent& e)        { if (onMouseExit) onMouseExit (e); }

void PageScrollOverlay::positionChanged (PagePosition&, double newPosition)
{
    if (onPositionChanged)
        onPositionChanged (newPosition);
}

void PageScrollOverlay::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    auto& behaviour = pagePosition.behaviour;

    behaviour.fastSpeed = 5.0f * (float) w;
    behaviour.slowSpeed = 3.0f * (float) w;
    behaviour.pageWidth = (float) w;
    behaviour.maxPosition = (double) (behaviour.numPages - 1) * w;

    // A resize in the middle of a gesture keeps the page it began on.
    const int page = behaviour.getPage();
    const int restPosition = page * w;

    behaviour.snapSpeed = 0.0;
    behaviour.dragStart = -1.0f;
    behaviour.dragStarted = false;
    behaviour.moved = false;

    pagePosition.setPosition ((double) restPosition);

    if (numPages >= 2)
    {
        if ((int) pageSelector.pageButtons.size() != numPages)
            pageSelector.setNumPages (numPages, pageSelector.currentPage);

        pageSelector.setSize (17 * numPages, 13);
        pageSelector.setCentrePosition (w / 2, (int) ((float) h - 19.5f));
    }
}

juce::Component* getComponentBelowDragScrollPages (juce::Component* overlay, juce::Component* owner, const juce::MouseEvent& e)
{
    if (overlay == nullptr || owner == nullptr)
        return nullptr;

    const auto overlayBounds = overlay->getBounds();
    overlay->setBounds (overlayBounds.withSize (0, 0));

    const auto position = e.getPosition();
    auto* hit = owner->getComponentAt (position.toFloat());
    juce::Component* result = hit;

    if (hit == nullptr || ! hit->getName().contains ("Close"))
    {
        // Positions are compared as they stand at every level, as the pages
        // of their owners lie at the owner's origin.
        bool found = false;
        for (auto* child : owner->getChildren())
        {
            if (found || ! child->getBounds().contains (position))
                continue;

            for (auto* grandChild : child->getChildren())
            {
                if (found || ! grandChild->getBounds().contains (position))
                    continue;

                for (auto* player : grandChild->getChildren())
                {
                    if (found || ! player->getName().contains ("VideoPlaybackComponent"))
                        continue;

                    for (auto* playerChild : player->getChildren())
                        if (playerChild->getName().contains ("VideoOverlay"))
                        {
                            result = playerChild;
                            found = true;
                            break;
                        }
                }
            }
        }
    }

    overlay->setBounds (overlayBounds);
    return result;
}
