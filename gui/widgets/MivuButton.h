#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace MivuGUI
{
    // A picture button showing one of its pictures, centred and kept in
    // proportion. Callers fill the pictures, set the index and repaint; the
    // index must name a filled slot.
    class MivuButton : public juce::Button
    {
    public:
        MivuButton();

        juce::uint32 imageIndex = 0;
        std::array<std::unique_ptr<juce::Drawable>, 3> images;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuButton)
    };
}
