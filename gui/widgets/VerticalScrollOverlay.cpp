#include "gui/widgets/VerticalScrollOverlay.h"

VerticalScrollOverlay::VerticalScrollOverlay()
{
    // Each animation step keeps 0.96 of the velocity.
    scrollPosition.behaviour.setFriction (0.04);
    scrollPosition.behaviour.setMinimumVelocity (0.05);
    scrollPosition.addListener (this);
}

VerticalScrollOverlay::~VerticalScrollOverlay()
{
    scrollPosition.removeListener (this);
}

void VerticalScrollOverlay::setScrollRange (juce::Range<double> range)
{
    scrollRange = range;
    scrollPosition.setLimits (range);
}

void VerticalScrollOverlay::mouseDown (const juce::MouseEvent& e)
{
    dragEventCount = 0;
    dragged = false;
    mouseDownY = e.getPosition().y;
    scrollPosition.beginDrag();
}

void VerticalScrollOverlay::mouseDrag (const juce::MouseEvent& e)
{
    // The first four drag events move nothing, so a shaky click stays a click.
    if (dragEventCount >= 4)
    {
        scrollPosition.drag ((double) (mouseDownY - e.getPosition().y));
        dragged = true;
    }

    if (dragEventCount < maxDragEvents)
        ++dragEventCount;
}

void VerticalScrollOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (dragEventCount < maxDragEvents && std::abs (e.getPosition().y - mouseDownY) < clickSlop && onClick)
        onClick (e);

    dragEventCount = 0;

    // The content glides on with the last drag step's velocity.
    if (dragged)
        scrollPosition.endDrag();
}

void VerticalScrollOverlay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scrollPosition.setPosition (scrollPosition.getPosition() - 100.0 * wheel.deltaY);

    if (onPositionChanged)
        onPositionChanged();
}

void VerticalScrollOverlay::positionChanged (ScrollPosition&, double)
{
    if (onPositionChanged)
        onPositionChanged();
}
