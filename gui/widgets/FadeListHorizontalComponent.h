#pragma once

#include "gui/widgets/FadeListBase.h"

// The sideways picker of the loop editor: the selected text as high as the
// list in the middle, its neighbours left and right shrinking and darkening.
class FadeListHorizontalComponent : public FadeListBase
{
public:
    FadeListHorizontalComponent();

    void paint (juce::Graphics& g) override;
};
