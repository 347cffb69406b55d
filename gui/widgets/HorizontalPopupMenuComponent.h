#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace MivuGUI
{
    // A browser tile's menu: a dark strip with a small arrow on top, one text
    // button per item side by side. Its host registers it as a mouse listener
    // of the whole window, so any mouse-down outside it hides it; choosing an
    // item hides it too. Every hiding is reported through onHidden.
    class HorizontalPopupMenuComponent : public juce::Component
    {
    public:
        class HorizontalPopupButton : public juce::TextButton
        {
        public:
            HorizontalPopupButton();

            // A thin separator on the right edge.
            bool divider = true;

            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

            // A press and a release on the button choose it, however short
            // the press and whatever hover state the button was left in.
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;

        private:
            bool pressed = false;
        };

        // Items are (id, text) pairs in display order.
        HorizontalPopupMenuComponent (const std::vector<std::pair<int, juce::String>>& items,
                                      std::function<void (int)> onItemClicked);
        ~HorizontalPopupMenuComponent() override;

        std::function<void (HorizontalPopupMenuComponent*)> onHidden;
        std::vector<std::unique_ptr<HorizontalPopupButton>> buttons;
        std::function<void (int)> onItemClicked;
        juce::Path arrow;

        static constexpr int height = 47;
        static constexpr int buttonTop = 11;
        static constexpr int buttonHeight = 34;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void visibilityChanged() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalPopupMenuComponent)
    };
}
