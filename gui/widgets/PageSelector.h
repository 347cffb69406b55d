#pragma once

#include "gui/widgets/PageSelectorButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The page dots under a page overlay, one toggle button per page; clicking
// a dot asks for its page.
class PageSelector : public juce::Component
{
public:
    PageSelector();
    ~PageSelector() override;

    std::function<void (int)> onPageSelected;
    int currentPage = 0;
    std::vector<std::unique_ptr<juce::ToggleButton>> pageButtons;
    PageSelectorButtonLAF buttonLookAndFeel;

    // Rebuilds the dots and switches on the one of `selected` (the first
    // when there is no such dot, which then asks for page 0).
    void setNumPages (int count, int selected);

    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void buttonClicked (juce::ToggleButton* clicked);
    void showSelected (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageSelector)
};
