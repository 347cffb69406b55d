#include "gui/widgets/HorizontalPopupMenuComponent.h"

#include "gui/widgets/MivuColors.h"

namespace MivuGUI
{
    HorizontalPopupMenuComponent::HorizontalPopupButton::HorizontalPopupButton()
    {
        setOpaque (false);
    }

    void HorizontalPopupMenuComponent::HorizontalPopupButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        g.fillAll (juce::Colours::transparentBlack);

        g.setColour ((highlighted || down) ? juce::Colours::white.withAlpha ((juce::uint8) 0x66) : juce::Colours::white);
        g.setFont (juce::Font (16.0f));
        g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

        if (divider)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
            g.fillRect (getWidth() - 1, 0, 1, getHeight());
        }
    }

    void HorizontalPopupMenuComponent::HorizontalPopupButton::mouseDown (const juce::MouseEvent& e)
    {
        pressed = true;
        juce::TextButton::mouseDown (e);
    }

    void HorizontalPopupMenuComponent::HorizontalPopupButton::mouseUp (const juce::MouseEvent& e)
    {
        const bool wasPressed = std::exchange (pressed, false);

        if (! wasPressed || ! isEnabled() || ! getLocalBounds().contains (e.getPosition()))
        {
            juce::TextButton::mouseUp (e);
            return;
        }

        setState (buttonNormal);
        if (auto run = onClick)
            run();
    }

    HorizontalPopupMenuComponent::HorizontalPopupMenuComponent (const std::vector<std::pair<int, juce::String>>& items,
                                                                std::function<void (int)> itemClicked)
        : onItemClicked (std::move (itemClicked))
    {
        int totalWidth = 0;

        for (const auto& [id, text] : items)
        {
            auto button = std::make_unique<HorizontalPopupButton>();
            button->setButtonText (text);
            addAndMakeVisible (*button);

            // The host removes the popup from its children on the hiding,
            // which is the last thing this handler does.
            button->onClick = [this, itemId = id]
            {
                if (onItemClicked)
                    onItemClicked (itemId);
                setVisible (false);
            };

            totalWidth += button->getBestWidthForHeight (buttonHeight);
            buttons.push_back (std::move (button));
        }

        // The last item, and any earlier copy of it, ends without a separator.
        if (! items.empty())
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i] == items.back())
                    buttons[i]->divider = false;

        setSize (totalWidth, height);
    }

    HorizontalPopupMenuComponent::~HorizontalPopupMenuComponent() = default;

    void HorizontalPopupMenuComponent::resized()
    {
        int x = 0;
        for (auto& button : buttons)
        {
            const int w = button->getBestWidthForHeight (buttonHeight);
            button->setBounds (x, buttonTop, w, buttonHeight);
            x += w;
        }

        // The apex sits 7 pixels left of the centre line.
        const float x0 = (float) (getWidth() / 2 - 14);
        arrow.clear();
        arrow.startNewSubPath (x0, 9.0f);
        arrow.lineTo (x0 + 7.0f, 0.0f);
        arrow.lineTo (x0 + 14.0f, 9.0f);
        arrow.closeSubPath();
    }

    void HorizontalPopupMenuComponent::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::transparentBlack);

        g.setColour (MivuColors::popupMenuColor);
        g.fillPath (arrow);

        const float m = (float) juce::jmin (getHeight(), 9);
        g.fillRoundedRectangle (0.0f, m, (float) getWidth(), (float) getHeight() - m, 6.0f);
    }

    void HorizontalPopupMenuComponent::mouseDown (const juce::MouseEvent& e)
    {
        // Mouse-downs of the whole window arrive here, relative to where they happened.
        const auto p = e.getEventRelativeTo (this).getPosition();
        if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight())
            return;

        setVisible (false);
    }

    void HorizontalPopupMenuComponent::visibilityChanged()
    {
        if (! isVisible() && onHidden)
            onHidden (this);
    }
}
