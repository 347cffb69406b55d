#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The main window's own title bar: a dark strip with the product name in the
// middle and small picture buttons (close, minimise, maximise) at the left.
class TitleBarLAF : public juce::LookAndFeel_V4
{
public:
    // One title-bar button, drawn from built-in vector pictures.
    class TitleButton : public juce::Button
    {
    public:
        // buttonType: juce::DocumentWindow's flag (1 minimise, 2 maximise, 4 close).
        explicit TitleButton (int buttonType);
        ~TitleButton() override;

        static const juce::StringArray& descriptions();

        const int buttonType;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        std::unique_ptr<juce::Drawable> normalImage;
        std::unique_ptr<juce::Drawable> overImage;

        JUCE_DECLARE_NON_COPYABLE (TitleButton)
    };

    TitleBarLAF();
    ~TitleBarLAF() override;

    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;

    void positionDocumentWindowButtons (juce::DocumentWindow& window,
                                        int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

private:
    std::unique_ptr<juce::Drawable> titleBarImage;

    JUCE_DECLARE_NON_COPYABLE (TitleBarLAF)
};
