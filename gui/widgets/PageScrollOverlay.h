#pragma once

#include "gui/widgets/PageChangeBehaviour.h"
#include "gui/widgets/PageSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A transparent layer over pages laid side by side: sideways drags move the
// pages, a release snaps to a whole page (PageChangeBehaviour), the dots
// below show the page, and presses that did not drag come out as clicks for
// the owner to pass on (getComponentBelowDragScrollPages).
class PageScrollOverlay : public juce::Component,
                          private juce::AnimatedPosition<PageChangeBehaviour>::Listener
{
public:
    using PagePosition = juce::AnimatedPosition<PageChangeBehaviour>;

    // The flag is not used.
    explicit PageScrollOverlay (bool unusedFlag = false);
    ~PageScrollOverlay() override;

    std::function<void (const juce::MouseEvent&)> onClick;
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    std::function<void (const juce::MouseEvent&)> onMouseMove;
    std::function<void (const juce::MouseEvent&)> onMouseEnter;
    std::function<void (const juce::MouseEvent&)> onMouseExit;
    std::function<void (double)> onPositionChanged;
    std::function<void (int)> onPageChanged;

    PagePosition pagePosition;
    int numPages = 1;
    bool horizontal = true;
    int dragEventCount = 0;
    int maxDragEvents = 10;
    int clickSlop = 30;
    int mouseDownPos = 0;
    bool dragged = false;
    PageSelector pageSelector;

    // A dot's page is reached one flip at a time: the target of the flips
    // still to come, while seeking.
    int flipTarget = 0;
    bool seeking = false;

    // The overlay's and the behaviour's page count together, then a layout.
    void setNumPages (int count);

    // One page on or back, through the same swipe a short drag would make.
    void animateToNextPage();
    void animateToPrevPage();

    // The page nearest to the current position.
    int currentPage() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void resized() override;

private:
    void positionChanged (PagePosition&, double newPosition) override;
    void flipOnePage (double direction);
    void pageRequested (int target);
    void pageChangedTo (int page);
    int axisCoordinate (const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageScrollOverlay)
};

// The component a click at the event's position would reach beneath a drag
// overlay: a "Close" button first, else a video player's overlay under the
// pages, else whatever the owner has there. The overlay is shrunk to nothing
// for the search and put back. May return null.
juce::Component* getComponentBelowDragScrollPages (juce::Component* overlay, juce::Component* owner, const juce::MouseEvent& e);
