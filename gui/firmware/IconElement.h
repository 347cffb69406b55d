#pragma once

#include "gui/settings/SettingEntryComponentElement.h"

#include <functional>
#include <memory>

// A settings row's picture control: one of three embedded icons, with a
// click function that the settings list sets.
class IconElement : public SettingEntryComponentElement
{
public:
    enum IconType : int
    {
        download = 0,
        play = 1,
        upRightArrow = 2
    };

    explicit IconElement (const IconType& type);
    ~IconElement() override;

    std::function<void()> onClick;
    IconType iconType;
    std::unique_ptr<juce::Drawable> icon;

    // The inset of the drawing for this icon's type at the given height.
    static float insetFor (IconType type, float height);

    void paint (juce::Graphics& g) override;
    float getWidthOverHeight() override;
    virtual void setRuntimeProperties (juce::ValueTree) {}
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconElement)
};
