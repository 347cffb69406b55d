#pragma once

#include "gui/widgets/FadeListBase.h"

// A picker of the loop editor: the selected text large in the middle, its
// neighbours above and below shrinking and darkening towards the edges.
class FadeListVerticalComponent : public FadeListBase
{
public:
    FadeListVerticalComponent();

    void paint (juce::Graphics& g) override;
};
