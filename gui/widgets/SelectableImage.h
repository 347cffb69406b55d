#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One stock picture of the cover grid, drawn square in proportion with
// rounded corners; a click runs onClick.
class SelectableImage : public juce::Component
{
public:
    SelectableImage (const char* imageData, int imageDataSize);

    std::function<void()> onClick;
    const char* imageData;
    int imageDataSize;
    juce::Rectangle<float> imageArea;

    // The picture through the image cache; invalid when it cannot be decoded.
    juce::Image getImage() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectableImage)
};
