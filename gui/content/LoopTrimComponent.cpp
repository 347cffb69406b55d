#include "gui/content/LoopTrimComponent.h"

LoopTrimComponent::LoopTrimComponent() = default;

void LoopTrimComponent::setStart (float newStart)
{
    start = newStart;
    rebuildPaths();
    repaint();
}

void LoopTrimComponent::setEnd (float newEnd)
{
    end = newEnd;
    rebuildPaths();
    repaint();
}

juce::Point<float> LoopTrimComponent::ringCentre() const
{
    return { (float) (getWidth() - 20) * 0.5f, (float) (getHeight() - 20) * 0.5f };
}

float LoopTrimComponent::ringRadius() const
{
    return (float) juce::jmin (getWidth() - 20, getHeight() - 20) * 0.5f;
}

void LoopTrimComponent::resized()
{
    rebuildPaths();
}

void LoopTrimComponent::rebuildPaths()
{
    const auto c = ringCentre();
    const float r = ringRadius();

    ring.clear();
    ring.addPieSegment (c.x - r, c.y - r, 2.0f * r, 2.0f * r, start * angleScale, end * angleScale, 0.75f);

    auto handleAt = [c] (juce::Path& handle, float value)
    {
        handle.clear();
        handle.addRoundedRectangle (c.x - 8.0f, -10.0f, 15.0f, 60.0f, 10.0f);
        handle.applyTransform (juce::AffineTransform::rotation (value * angleScale, c.x, c.y));
    };

    handleAt (startHandlePath, start);
    handleAt (endHandlePath, end);
}

void LoopTrimComponent::mouseDown (const juce::MouseEvent& e)
{
    lastPointerY = juce::roundToInt (e.position.y);
    const int before = dragTarget;

    if (startHandlePath.contains (e.position))
        dragTarget = startHandle;
    else if (endHandlePath.contains (e.position))
        dragTarget = endHandle;

    if (dragTarget != before)
        repaint();
}

void LoopTrimComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == none)
        return;

    const int pointerY = juce::roundToInt (e.position.y);
    const float step = (float) (pointerY - lastPointerY) * angleScale / dragScale;
    bool accepted = false;

    if (dragTarget == startHandle)
    {
        const float candidate = start + step;
        if (candidate >= 0.0f && candidate <= end - minimumGap)
        {
            start = candidate;
            accepted = true;
        }
    }
    else
    {
        const float candidate = end - step;
        if (candidate >= start + minimumGap && candidate <= 1.0f)
        {
            end = candidate;
            accepted = true;
        }
    }

    lastPointerY = pointerY;

    if (accepted)
    {
        rebuildPaths();
        repaint();
    }
}

void LoopTrimComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragTarget != none)
    {
        dragTarget = none;
        repaint();
    }
}

void LoopTrimComponent::paint (juce::Graphics& g)
{
    g.setColour (dragTarget != none ? juce::Colours::white : idleColour);
    g.fillPath (ring);
    g.fillPath (startHandlePath);
    g.fillPath (endHandlePath);
}
