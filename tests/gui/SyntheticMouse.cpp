#include "tests/gui/SyntheticMouse.h"

namespace mivutest
{
    SyntheticMouse::SyntheticMouse (juce::Component& c)
        : target (c), start (juce::Time::getCurrentTime())
    {
    }

    juce::MouseEvent SyntheticMouse::eventAt (juce::Point<float> position, double atMs, bool buttonDown) const
    {
        const auto modifiers = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        const auto when = start + juce::RelativeTime::milliseconds ((juce::int64) atMs);

        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &target, &target, when,
                                 buttonDown || dragged ? downPosition : position,
                                 buttonDown || dragged ? downTime : when, 1, dragged);
    }

    void SyntheticMouse::down (juce::Point<float> position, double atMs)
    {
        downPosition = position;
        downTime = start + juce::RelativeTime::milliseconds ((juce::int64) atMs);
        dragged = false;
        target.mouseDown (eventAt (position, atMs, true));
    }

    void SyntheticMouse::drag (juce::Point<float> position, double atMs)
    {
        dragged = dragged || position.getDistanceFrom (downPosition) > 4.0f;
        target.mouseDrag (eventAt (position, atMs, true));
    }

    void SyntheticMouse::up (juce::Point<float> position, double atMs)
    {
        target.mouseUp (eventAt (position, atMs, false));
        dragged = false;
    }

    void SyntheticMouse::move (juce::Point<float> position, double atMs)
    {
        target.mouseMove (eventAt (position, atMs, false));
    }

    void SyntheticMouse::wheel (juce::Point<float> position, float deltaY, double atMs)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        target.mouseWheelMove (eventAt (position, atMs, false), details);
    }

    void SyntheticMouse::gesture (juce::Point<float> from, juce::Point<float> to, int steps, double durationMs)
    {
        down (from, 0.0);
        steps = juce::jmax (1, steps);

        for (int i = 1; i <= steps; ++i)
        {
            const float t = (float) i / (float) steps;
            drag (from + (to - from) * t, durationMs * t);
        }

        up (to, durationMs);
    }
}
