#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// An invisible click area: every mouse-up that reaches it runs the callback,
// also when the pointer left the area before the release.
class ClickableComponent : public juce::Component
{
public:
    ClickableComponent() = default;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableComponent)
};
