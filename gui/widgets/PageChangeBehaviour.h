#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The behaviour of the page overlay's animated position: on release it snaps
// to the neighbour page or back to the current one, fast after a flick and
// slower otherwise, and never more than one page from where the gesture
// began. Positions are pixels along the paging axis; page p lies at
// p x pageWidth.
class PageChangeBehaviour : public juce::Value::Listener
{
public:
    PageChangeBehaviour();
    ~PageChangeBehaviour() override;

    std::function<void (int)> onPageChanged;

    int numPages = 1;
    double snapSpeed = 0.0;
    juce::Value pageIndex { juce::var (0) };
    float dragStart = -1.0f;
    float dragDistance = -1.0f;
    int pageAtDragStart = 0;
    float flickVelocity = 700.0f;
    double releaseVelocity = 0.0;
    float pageWidth = -1.0f;
    float fastSpeed = 3000.0f;
    float slowSpeed = 2500.0f;
    float minDragFraction = 0.3f;
    bool settled = false;
    bool fastFlick = false;
    bool movingForward = false;
    bool goNext = false;
    bool stayOnPage = false;
    bool startedAtOrBeforeStart = false;
    bool dragStarted = false;
    double maxPosition = 0.0;
    bool moved = false;

    int getPage() const { return (int) pageIndex.getValue(); }

    // The animated position's hooks: every drag step, every timer step, and
    // whether the timer may stop.
    void releasedWithVelocity (double position, double velocity);
    double getNextPosition (double position, double elapsedSeconds);
    bool isStopped (double position) const;

    void valueChanged (juce::Value& value) override;

private:
    void takeReleaseDecision (double position);
    void applyForwardRule();

    JUCE_DECLARE_NON_COPYABLE (PageChangeBehaviour)
};
