#include "gui/content/QuadViewContentComponent.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

namespace
{
    juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

    void animate (juce::Component& component, juce::Rectangle<int> target, float finalAlpha)
    {
        animator().animateComponent (&component, target, finalAlpha, QuadViewContentComponent::animationMs, false, 0.0, 0.0);
    }
}

QuadViewContentComponent::QuadViewContentComponent()
{
    for (auto* panel : panels)
        addAndMakeVisible (panel);

    tabClickArea.onClick = [this] { toggleTab(); };
    addAndMakeVisible (tabClickArea);

    animator().addChangeListener (this);
}

QuadViewContentComponent::~QuadViewContentComponent()
{
    animator().removeChangeListener (this);
    cancelPendingUpdate();
}

void QuadViewContentComponent::init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    deviceProperties.wrap (runtimeRoot);

    uiProperties.onBrowserTabsBottomYChange = [this] (int y)
    {
        tabsBottomY = y;
        resized();
    };
    uiProperties.onContentBrowserViewChange = [this] (juce::String tab)
    {
        presetsTab = tab == UiProperties::ContentBrowserViewPresets;
        repaint();
    };
    // Many changes in one pass of the message loop make one relayout.
    deviceProperties.onActiveModeChange = [this] (MivuMode::ModeId)
    {
        triggerAsyncUpdate();
        repaint();
    };

    uiProperties.startListening();
    deviceProperties.startListening();

    for (int mode = MivuMode::drums; mode <= MivuMode::lead; ++mode)
        panels[(size_t) mode]->init (appRoot, runtimeRoot, (MivuMode::ModeId) mode);
}

juce::String QuadViewContentComponent::contentView() const
{
    return ValueTreeWrapper::readValue<juce::String> (uiProperties.getValueTree(), UiProperties::ContentViewPropertyId);
}

int QuadViewContentComponent::activeMode() const
{
    return ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ActiveModePropertyId);
}

void QuadViewContentComponent::handleAsyncUpdate()
{
    resized();
}

void QuadViewContentComponent::buildTabOutline()
{
    const float h = (float) getHeight();
    const float s = tabLength (getHeight());
    const float t = (float) tabsBottomY;
    const float y1 = 0.53f * h - 0.5f * s - 15.0f;

    auto& p = tabOutline;
    p.clear();
    p.startNewSubPath (15.0f, t + 15.0f);
    p.lineTo (15.0f, y1);
    p.cubicTo ({ 15.0f, y1 + 15.0f }, { 15.0f, y1 + 15.0f }, { 30.0f, y1 + 15.0f });
    p.lineTo (30.0f, y1 + 15.0f);
    p.cubicTo ({ 45.0f, y1 + 15.0f }, { 45.0f, y1 + 15.0f }, { 45.0f, y1 + 30.0f });
    p.lineTo (45.0f, y1 + s);
    p.cubicTo ({ 45.0f, y1 + s + 15.0f }, { 45.0f, y1 + s + 15.0f }, { 30.0f, y1 + s + 15.0f });
    p.lineTo (30.0f, y1 + s + 15.0f);
    p.cubicTo ({ 15.0f, y1 + s + 15.0f }, { 15.0f, y1 + s + 15.0f }, { 15.0f, y1 + s + 30.0f });
    p.lineTo (15.0f, h + 5.0f);
    p.lineTo (-5.0f, h + 5.0f);
    p.lineTo (-5.0f, t);
    p.lineTo (0.0f, t);
    p.cubicTo ({ 15.0f, t }, { 15.0f, t }, { 15.0f, t + 15.0f });
    p.closeSubPath();

    textCentre = { 28.5f, y1 + (s + 30.0f) / 2.0f };

    // The click area covers 1.1 tab lengths, not the drawn s + 30.
    tabClickArea.setBounds (0, juce::roundToInt (y1), 45, juce::roundToInt (1.1f * s));
}

void QuadViewContentComponent::resized()
{
    buildTabOutline();

    // While this view slides, or while its own tab is being handled, the
    // panels are placed by the animation's start and end instead.
    if (ownAnimation || tabClick)
        return;

    if (contentView() == UiProperties::ContentViewBrowserString)
        layOutBrowserColumn();
    else
        doMainLayout (getLocalBounds());
}

void QuadViewContentComponent::doMainLayout (juce::Rectangle<int> area)
{
    const int active = activeMode();
    const int x0 = area.getX();
    const int y0 = area.getY();
    const int aw = area.getWidth();
    const int ah = area.getHeight();
    const int h = getHeight();

    const juce::Rectangle<int> large (x0 + aw / 2 - h / 2, y0 + ah / 2 - h / 2, h, h);

    const int columnWidth = juce::jmin (aw, (int) (h / 3.0));
    const int columnLeft = x0 + aw - columnWidth;
    const int smallSide = (int) (0.95 * columnWidth);
    int slotTop = y0;
    int columnLeftOver = ah;
    int nextSmallSlot = 1;

    for (int mode = 0; mode < 4; ++mode)
    {
        auto& panel = *panels[(size_t) mode];
        const bool isLarge = mode == active;
        int slot = 0;
        juce::Rectangle<int> target = large;

        if (! isLarge)
        {
            slot = nextSmallSlot++;
            const int slotHeight = juce::jmin (columnLeftOver, ah / 3);
            target = { columnLeft + columnWidth / 2 - smallSide / 2, slotTop + slotHeight / 2 - smallSide / 2, smallSide, smallSide };
            slotTop += slotHeight;
            columnLeftOver -= slotHeight;
        }

        if (slot == lastSlots[(size_t) mode])
        {
            panel.setBounds (target);
        }
        else
        {
            if (isLarge)
                panel.toFront (false);

            animate (panel, target, 1.0f);
        }

        panel.setEmphasised (isLarge);
        panel.startHighlight();
        lastSlots[(size_t) mode] = slot;
    }

    tabClickArea.toFront (false);
}

std::array<juce::Rectangle<int>, 4> QuadViewContentComponent::browserColumn (int width, int height) const
{
    std::array<juce::Rectangle<int>, 4> column;
    const int quarter = height / 4;
    int y = 0;

    for (size_t i = 0; i < column.size(); ++i)
    {
        const int rest = height - y;
        const int panelHeight = i + 1 < column.size() ? juce::jmin (quarter, rest) : rest;
        column[i] = { browserColumnX, y, width, panelHeight };
        y += panelHeight;
    }

    return column;
}

void QuadViewContentComponent::layOutBrowserColumn()
{
    const auto column = browserColumn (getWidth(), getHeight());
    const int active = activeMode();

    for (int mode = 0; mode < 4; ++mode)
    {
        auto& panel = *panels[(size_t) mode];
        panel.setBounds (column[(size_t) mode]);
        panel.setEmphasised (mode == active);
        panel.startHighlight();
    }
}

void QuadViewContentComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &animator())
        return;

    const bool moving = animator().isAnimating (this);
    if (moving == ownAnimation)
        return;

    ownAnimation = moving;
    const auto view = contentView();

    if (view == UiProperties::ContentViewHomeString)
    {
        lastSlots.fill (-1);

        if (moving)
        {
            // The destination is in the content area's coordinates; its
            // origin is the view's own once it arrives.
            doMainLayout (animator().getComponentDestination (this).withZeroOrigin());
        }
        else
        {
            doMainLayout (getLocalBounds());
            repaint();
        }
    }
    else if (view == UiProperties::ContentViewBrowserString)
    {
        if (moving)
        {
            const auto destination = animator().getComponentDestination (this);
            const auto column = browserColumn (destination.getWidth(), destination.getHeight());
            const int active = activeMode();

            for (int mode = 0; mode < 4; ++mode)
                animate (*panels[(size_t) mode], column[(size_t) mode], mode == active ? 1.0f : 0.5f);
        }
        else
        {
            resized();
        }
    }
}

void QuadViewContentComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (MivuColors::BrowserBackgroundGradientTop, 0.0f,
                                                       MivuColors::BrowserBackgroundGradientBot, (float) getHeight()));
    g.fillAll();

    const auto view = contentView();
    if (view != UiProperties::ContentViewHomeString && view != UiProperties::ContentViewBrowserString)
        return;

    g.setColour (presetsTab ? MivuMode::getModeColour (activeMode()) : MivuColors::SideTabBg);
    g.fillPath (tabOutline);

    juce::Graphics::ScopedSaveState saved (g);
    auto& font = MivuGUI::MivuFonts::headingFont();
    font.setHeight (15.0f);
    g.setFont (font);
    g.setColour (MivuColors::SideTabText);

    auto box = juce::Rectangle<float> (font.getStringWidthFloat (tabText), 15.0f).withCentre (textCentre);
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, textCentre.x, textCentre.y));
    g.drawText (tabText, box, juce::Justification::centred, true);
}

void QuadViewContentComponent::toggleTab()
{
    tabClick = true;
    uiProperties.setContentView (contentView() == UiProperties::ContentViewHomeString ? UiProperties::ContentViewBrowserString
                                                                                       : UiProperties::ContentViewHomeString,
                                 true);
    tabClick = false;
}
