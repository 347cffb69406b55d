#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A cover tile: empty and labelled "+ Add Cover" until the user picks a PNG
// or JPEG file, then showing that picture, rescaled to 120 x 120.
class ImageSelectionComponent : public juce::Component
{
public:
    ImageSelectionComponent (juce::Colour labelColour, juce::Colour emptyColour);
    ~ImageSelectionComponent() override;

    // Called after every confirmed choice, even one that gave no picture.
    std::function<void()> onImageChanged;

    // The chosen picture; invalid until a readable file was chosen.
    juce::Image image;

    // The owner may switch picking off.
    bool pickingDisabled = false;

    inline static const juce::String labelText { "+ Add Cover" };
    inline static const juce::String chooserTitle { "Select a Cover Image" };
    inline static const juce::String chooserPatterns { "*.png;*.jpg" };
    static constexpr int imageSize = 120;
    // A cover file larger than this is not read.
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isLabelVisible() const { return label.isVisible(); }

private:
    void takeChosenFile (const juce::File& file);

    juce::Label label;
    juce::Colour emptyColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSelectionComponent)
};
