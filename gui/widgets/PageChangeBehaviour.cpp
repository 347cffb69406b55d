#include "gui/widgets/PageChangeBehaviour.h"

PageChangeBehaviour::PageChangeBehaviour()
{
    pageIndex.addListener (this);
}

PageChangeBehaviour::~PageChangeBehaviour()
{
    pageIndex.removeListener (this);
}

void PageChangeBehaviour::valueChanged (juce::Value& value)
{
    if (onPageChanged)
        onPageChanged ((int) value.getValue());
}

void PageChangeBehaviour::releasedWithVelocity (double position, double velocity)
{
    moved = true;
    releaseVelocity = velocity;

    if (dragStart < 0.0f && ! dragStarted)
    {
        dragStart = (float) position;
        startedAtOrBeforeStart = position <= 0.0;
        pageAtDragStart = getPage();
        dragStarted = true;
    }
    else
    {
        dragDistance = (float) position - dragStart;
    }

    stayOnPage = false;
    settled = false;
}

void PageChangeBehaviour::applyForwardRule()
{
    goNext = true;
    if (snapSpeed < 0.0)
        snapSpeed = -snapSpeed;
    stayOnPage = true;
}

void PageChangeBehaviour::takeReleaseDecision (double position)
{
    // The velocity of the last drag step may point against the whole drag;
    // the drag's direction wins (zero counts as positive on both sides).
    if ((releaseVelocity >= 0.0) != (dragDistance >= 0.0f))
        releaseVelocity = -releaseVelocity;

    movingForward = goNext = releaseVelocity > 0.0;

    fastFlick = std::abs (releaseVelocity) > (double) flickVelocity;
    snapSpeed = fastFlick ? fastSpeed : slowSpeed;

    if (! fastFlick && std::abs (dragDistance) < pageWidth * minDragFraction)
    {
        snapSpeed = -snapSpeed;
        goNext = ! movingForward;
        stayOnPage = true;
    }

    if (releaseVelocity <= 0.0)
        snapSpeed = -snapSpeed;

    if (position > maxPosition)
    {
        // Beyond the last page: back to it.
        goNext = false;
        if (snapSpeed > 0.0)
            snapSpeed = -snapSpeed;
        stayOnPage = true;

        if (startedAtOrBeforeStart)
            applyForwardRule();
    }
    else if (startedAtOrBeforeStart && ! goNext)
    {
        // A drag that began at or before the first page turns back to it.
        applyForwardRule();
    }

    dragStart = -1.0f;
    dragStarted = false;
    settled = true;
}

double PageChangeBehaviour::getNextPosition (double position, double elapsedSeconds)
{
    if (! settled)
    {
        takeReleaseDecision (position);

        if (! moved)
            return position;
    }

    double step = 0.0;
    if (moved)
        step = juce::jlimit (0.001, 0.02, elapsedSeconds) * snapSpeed;

    const int page = getPage();
    const int target = page + (stayOnPage ? 0 : (goNext ? 1 : -1));
    const double targetPosition = (double) target * pageWidth;
    const double lastPosition = (double) (numPages - 1) * pageWidth;

    double newPosition = position + step;
    bool snap = target == page;

    if (! snap)
        snap = movingForward ? (newPosition > targetPosition || newPosition > lastPosition)
                             : (newPosition < targetPosition || newPosition < 0.0);

    // One gesture never moves more than one page from where it began.
    if (std::abs (target - pageAtDragStart) >= 2)
        snap = true;

    if (snap)
    {
        snapSpeed = 0.0;
        dragStart = -1.0f;
        dragStarted = false;
        const int landing = juce::jlimit (0, juce::jmax (0, numPages - 1), target);
        pageIndex = landing;
        newPosition = (double) landing * pageWidth;
        moved = false;
    }

    return newPosition;
}

bool PageChangeBehaviour::isStopped (double) const
{
    return snapSpeed == 0.0;
}
