#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control that sits in a settings row. It may tell the row its preferred
// shape; -1 means none, and the control takes the row's whole control box.
class SettingEntryComponentElement : public juce::Component
{
public:
    virtual float getWidthOverHeight() { return -1.0f; }

protected:
    // For controls drawn from a picture: its bounds' width over height, -1
    // without a picture.
    static float widthOverHeightOf (const juce::Drawable* picture)
    {
        if (picture == nullptr)
            return -1.0f;

        const auto bounds = picture->getDrawableBounds();
        return bounds.getHeight() > 0.0f ? bounds.getWidth() / bounds.getHeight() : -1.0f;
    }
};
