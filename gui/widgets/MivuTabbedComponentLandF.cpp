#include "gui/widgets/MivuTabbedComponentLandF.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

namespace MivuGUI
{
    namespace
    {
        // The measures of a W x H tab: A is the top edge's straight run, B the
        // title's height, C the top edge's y, R the right side's x and E the
        // right foot's end.
        struct TabMeasures
        {
            TabMeasures (float w, float h)
            {
                const float inner = juce::jmax (w - 2.0f, 0.0f);
                A = juce::jmax (inner - 20.0f, 0.0f);
                B = juce::jmax (juce::jmax (h, 0.0f) - 9.0f, 0.0f);
                C = juce::jmin (juce::jmax (h, 0.0f) + 1.0f, 10.0f);
                R = A + 11.0f;
                E = inner + 1.0f;
                H = h;
            }

            float A, B, C, R, E, H;
        };
    }

    MivuTabbedComponentLandF::MivuTabbedComponentLandF()
    {
        setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        setColour (juce::TabbedButtonBar::tabTextColourId, MivuColors::BrowserBackground);
    }

    juce::Path MivuTabbedComponentLandF::frontTabPath (float width, float height, bool firstTab)
    {
        const TabMeasures m (width, height);
        const float H = m.H, C = m.C, A = m.A, R = m.R, E = m.E;
        juce::Path p;

        if (firstTab)
        {
            p.startNewSubPath (1.0f, H);
            p.lineTo (1.0f, 20.0f);
            p.cubicTo (1.0f, C, 1.0f, C, 11.0f, C);
            p.lineTo (A + 1.0f, C);
            p.cubicTo (R, C - 1.0f, R, C + 4.0f, R, C + 10.0f);
        }
        else
        {
            p.startNewSubPath (1.0f, H);
            p.cubicTo (11.0f, H, 11.0f, H, 11.0f, H - 9.0f);
            p.lineTo (11.0f, C + 10.0f);
            p.cubicTo (11.0f, C, 11.0f, C, 21.0f, C);
            p.lineTo (A + 1.0f, C);
            p.cubicTo (R, C, R, C, R, C + 10.0f);
        }

        p.lineTo (R, H - 9.0f);
        p.cubicTo (R, H, R, H, E, H);
        p.closeSubPath();
        return p;
    }

    juce::Rectangle<float> MivuTabbedComponentLandF::titleArea (float width, float height, bool firstTab)
    {
        const TabMeasures m (width, height);
        const float dx = firstTab ? -0.07f * m.A : 0.0f;
        return { 11.0f + dx, m.C, m.A, m.B };
    }

    float MivuTabbedComponentLandF::titleFontHeight (float height)
    {
        return TabMeasures (0.0f, height).B * 0.73f / 1.6f;
    }

    void MivuTabbedComponentLandF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
    {
        const float w = (float) button.getWidth();
        const float h = (float) button.getHeight();
        const bool firstTab = button.getX() == 0;
        const bool front = button.getToggleState();

        if (front)
        {
            auto fill = juce::Colours::transparentBlack;
            auto& bar = button.getTabbedButtonBar();
            for (int i = bar.getNumTabs(); --i >= 0;)
                if (bar.getTabButton (i) == &button)
                {
                    fill = bar.getTabBackgroundColour (i);
                    break;
                }

            g.setColour (fill);
            g.fillPath (frontTabPath (w, h, firstTab));
        }

        g.setColour (findColour (front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId));
        g.setFont (MivuFonts::headingFont().withHeight (titleFontHeight (h)));
        g.drawText (button.getButtonText(), titleArea (w, h, firstTab), juce::Justification::centred, true);
    }
}
