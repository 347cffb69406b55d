#include "gui/widgets/MivuWaitingAnimation.h"

#include "BinaryData.h"

MivuWaitingAnimation::MivuWaitingAnimation()
    : picture (juce::Drawable::createFromImageData (BinaryData::HeaderMivu_Black_svg, (size_t) BinaryData::HeaderMivu_Black_svgSize))
{
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

MivuWaitingAnimation::~MivuWaitingAnimation()
{
    stopTimer();
}

void MivuWaitingAnimation::timerCallback()
{
    angle += angleStep;
    if (angle > 6.2831855f)
        angle = 0.0f;

    repaint();
}

void MivuWaitingAnimation::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cx = w / 2.0f, cy = h / 2.0f;
    const auto r = juce::jmin (w, h) / 2.0f;

    {
        juce::Graphics::ScopedSaveState rotated (g);
        g.addTransform (juce::AffineTransform::rotation (angle, cx, cy));

        const float end = progress.load() * 6.1831856f + 0.1f;
        juce::Path wedge;

        if (end > 6.2800436f)
            wedge.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        else
            wedge.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.0f, end, 0.0f);

        g.setColour (juce::Colour (wedgeColour));
        g.fillPath (wedge);
    }

    if (picture != nullptr)
    {
        const float m = 0.005f * h;
        picture->drawWithin (g, { m, m, juce::jmax (0.0f, w - 2.0f * m), juce::jmax (0.0f, h - 2.0f * m) },
                             juce::RectanglePlacement::centred, 1.0f);
    }
}
