#pragma once

#include "gui/widgets/DefaultImageDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The song edit dialog's cover tile: shows the cover stretched over itself
// and opens the stock cover grid on a click (through its owner's onClick).
class MivuImageSelector : public juce::Component
{
public:
    MivuImageSelector();
    ~MivuImageSelector() override;

    std::function<void()> onClick;
    juce::Image image;
    std::unique_ptr<DefaultImageDialog> defaultImageDialog;

    // A new grid in place of the last one; a valid chosen picture becomes the
    // cover. The owner adds the grid to itself and lays it out.
    DefaultImageDialog* openDefaultImageDialog();

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuImageSelector)
};
