#include "gui/content/MivuDeviceComponent.h"

#include "BinaryData.h"
#include "gui/widgets/MivuFonts.h"

#include <cstring>

namespace
{
    struct ModeArt
    {
        const char* base;
        const char* radial;
        const char* glow;
        const char* clearIcon;
    };

    // By mode, Drums to Lead: the embedded pictures under their file names.
    const ModeArt modeArt[] = {
        { "Drum naked.svg", "DRUM radial.svg", "DRUM GLOW.svg", "Clear drum.svg" },
        { "BASS naked.svg", "BASS radial.svg", "BASS Glow.svg", "Clear Bass.svg" },
        { "CHORD naked.svg", "CHORD radial.svg", "CHORD Glow.svg", "Clear Chord.svg" },
        { "LEAD naked.svg", "LEAD radial.svg", "LEAD Glow.svg", "Clear Lead.svg" },
    };

    const char* const shadowArtFile = "MIVUSHADOW.svg";

    std::unique_ptr<juce::Drawable> drawableFromFile (const char* fileName)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (std::strcmp (BinaryData::originalFilenames[i], fileName) == 0)
            {
                int size = 0;
                if (const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size))
                    return juce::Drawable::createFromImageData (data, (size_t) size);
            }

        jassertfalse;
        return nullptr;
    }

    void drawArt (juce::Graphics& g, const std::unique_ptr<juce::Drawable>& art, juce::Rectangle<float> area, float opacity)
    {
        // Nothing to draw at zero opacity or size: idle panels skip the glow.
        if (art != nullptr && opacity > 0.0f && ! area.isEmpty())
            art->drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
    }

    constexpr juce::uint32 noLoopCrc = 0xffffffffu;
}

//==============================================================================
MivuDeviceComponent::ClearButton::ClearButton (MivuDeviceComponent& ownerPanel)
    : juce::Button ("EditButton"), owner (ownerPanel)
{
}

MivuDeviceComponent::ClearButton::~ClearButton() = default;

void MivuDeviceComponent::ClearButton::init (juce::ValueTree runtimeRoot, MivuMode::ModeId mode,
                                             std::unique_ptr<juce::Drawable> iconArt)
{
    icon = std::move (iconArt);
    deviceProperties.wrap (runtimeRoot);
    loopData = deviceProperties.getLoopDataMember (mode);

    if (loopData != nullptr)
    {
        loopData->onEventDataCrcChange = [this] (juce::uint32 crc)
        {
            loopHeld = crc != noLoopCrc;
            repaint();
        };
        loopData->startListening();
    }

    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        // Whatever the device held before the change is unknown now; the
        // engine reports the checksums afresh once connected.
        if (loopData != nullptr)
            loopData->setEventDataCrc (noLoopCrc);

        if (status != MivuProperties::connected)
            loopHeld = false;
        else
            deviceProperties.toggleValue (MivuProperties::RequestLooperCrcsPropertyId, true);

        repaint();
    };
    deviceProperties.startListening();
}

void MivuDeviceComponent::ClearButton::setIconState (float opacity, bool isFadingIn)
{
    iconOpacity = opacity;
    fadingIn = isFadingIn;
}

bool MivuDeviceComponent::ClearButton::takesPresses() const noexcept
{
    return loopHeld.load() && (fadingIn || iconOpacity == 1.0f);
}

void MivuDeviceComponent::ClearButton::mouseDown (const juce::MouseEvent& e)
{
    if (takesPresses())
        juce::Button::mouseDown (e);
    else
        owner.mouseDown (e.getEventRelativeTo (&owner));
}

void MivuDeviceComponent::ClearButton::mouseUp (const juce::MouseEvent& e)
{
    if (takesPresses())
        juce::Button::mouseUp (e);
    else
        owner.mouseUp (e.getEventRelativeTo (&owner));
}

void MivuDeviceComponent::ClearButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (! loopHeld.load() || icon == nullptr)
        return;

    const int side = getWidth() - 2;
    const juce::Rectangle<int> square (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
    drawArt (g, icon, square.toFloat(), iconOpacity);
}

//==============================================================================
MivuDeviceComponent::MivuDeviceComponent()
{
    quantizeIcon.setInterceptsMouseClicks (false, false);
}

MivuDeviceComponent::~MivuDeviceComponent()
{
    stopTimer();
}

void MivuDeviceComponent::init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot, MivuMode::ModeId newMode)
{
    jassert (newMode >= MivuMode::drums && newMode <= MivuMode::lead);
    mode = newMode;

    uiProperties.wrap (runtimeRoot);
    uiProperties.onContentViewChange = [this] (juce::String) { updateActiveMode ((MivuMode::ModeId) deviceActiveMode()); };
    uiProperties.startListening();

    deviceProperties.wrap (runtimeRoot);
    deviceProperties.onActiveModeChange = [this] (MivuMode::ModeId activeMode) { updateActiveMode (activeMode); };
    deviceProperties.startListening();

    updateActiveMode ((MivuMode::ModeId) deviceActiveMode());

    quantizeIcon.init (mode, appRoot, runtimeRoot);
    addAndMakeVisible (quantizeIcon);

    const auto& art = modeArt[juce::jlimit (0, 3, (int) mode)];
    clearButton.init (runtimeRoot, mode, drawableFromFile (art.clearIcon));
    addChildComponent (clearButton);
    clearButton.setVisible (activeModeFlag && currentContentView() == UiProperties::ContentViewHomeString);
    clearButton.onClick = [this] { deviceProperties.toggleValue (MivuProperties::TriggerEraseActiveLoopPropertyId, true); };

    shadowArt = drawableFromFile (shadowArtFile);

    nameText = MivuMode::getModeName (mode).toUpperCase();
    if (mode == MivuMode::drums)
        nameText = "DRUM";
    else if (mode == MivuMode::chords)
        nameText = "CHORD";

    for (const auto& entry : MivuMode::modeData)
        if (entry.id == mode)
            textColour = entry.colour;

    baseArt = drawableFromFile (art.base);
    radialArt = drawableFromFile (art.radial);
    glowArt = drawableFromFile (art.glow);

    resized();
    repaint();
}

juce::String MivuDeviceComponent::currentContentView() const
{
    return ValueTreeWrapper::readValue<juce::String> (uiProperties.getValueTree(), UiProperties::ContentViewPropertyId);
}

int MivuDeviceComponent::deviceActiveMode() const
{
    return ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ActiveModePropertyId);
}

void MivuDeviceComponent::updateActiveMode (MivuMode::ModeId activeMode)
{
    activeModeFlag = activeMode == mode;
    const bool home = currentContentView() == UiProperties::ContentViewHomeString;

    setAlpha (home || deviceActiveMode() == mode ? 1.0f : 0.5f);
    clearButton.setVisible (activeModeFlag && home);

    resized();
    repaint();
}

void MivuDeviceComponent::mouseDown (const juce::MouseEvent&)
{
    deviceProperties.setValue<int> (mode, MivuProperties::ActiveModePropertyId, true);
}

bool MivuDeviceComponent::hitTest (int x, int y)
{
    return hitPath.contains ((float) x, (float) y);
}

void MivuDeviceComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const float s = (float) (0.98 * (double) juce::jmin (w, h));
    artBounds = { (float) (w / 2) - s / 2.0f, (float) (h / 2) - s / 2.0f, s, s };

    const float n = juce::jmax (0.0f, s - 0.32f * s);
    baseArtBounds = juce::Rectangle<float> (n, n).withCentre (artBounds.getCentre());
    const float radialSide = juce::jmax (0.0f, n - 2.0f * 0.07f * n);
    radialArtBounds = juce::Rectangle<float> (radialSide, radialSide).withCentre (baseArtBounds.getCentre());

    hitPath.clear();
    const float radius = n / 2.0f;
    if (radius > 0.0f)
    {
        const auto centre = baseArtBounds.getCentre();
        hitPath.startNewSubPath (centre.getPointOnCircumference (radius, 0.0f));
        for (float angle = 0.05f; angle < juce::MathConstants<float>::twoPi; angle += 0.05f)
            hitPath.lineTo (centre.getPointOnCircumference (radius, angle));
        hitPath.closeSubPath();
    }

    const float th = (float) h * (0.2f - 0.03f * level) / 1.6f;
    const float textHeight = juce::jmax (0.0f, th);
    textBounds = { (float) w / 2.0f - n / 2.0f, (float) h / 2.0f + 0.12f * th - textHeight / 2.0f, n, textHeight };

    const int c = (int) (0.19 * h);
    clearButton.setBounds ((int) (0.5 * w) - c / 2, (int) (0.69 * h) - c / 2, c, c);

    const int e = (int) (0.08 * h);
    quantizeIcon.setBounds ((int) (0.5 * w) - e / 2, (int) (0.59999 * h) - e / 2, e, e);
}

void MivuDeviceComponent::paint (juce::Graphics& g)
{
    const float artHeight = artBounds.getHeight();

    drawArt (g, glowArt, artBounds.expanded (0.046f * artHeight), level);

    const float shrink = 0.06f * artHeight;
    const auto shadowArea = juce::Rectangle<float> (juce::jmax (0.0f, artBounds.getWidth() - 2.0f * shrink),
                                                    juce::jmax (0.0f, artHeight - 2.0f * shrink))
                                .withCentre (artBounds.getCentre());
    drawArt (g, shadowArt, shadowArea, juce::jlimit (0.0f, 1.0f, 1.0f - 2.0f * level));

    drawArt (g, baseArt, baseArtBounds, 1.0f);
    drawArt (g, radialArt, radialArtBounds, level);

    if (textBounds.getHeight() > 0.0f)
    {
        auto& font = MivuGUI::MivuFonts::headingFont();
        font.setHeight (textBounds.getHeight());
        g.setFont (font);
        g.setColour (textColour);
        g.drawText (nameText, textBounds, juce::Justification::centred, true);
    }
}

void MivuDeviceComponent::highlightStep()
{
    level = juce::jlimit (0.0f, 1.0f, emphasised ? level + highlightStepSize : level - 2.0f * highlightStepSize);

    if (level == 0.0f || level == 1.0f)
        stopTimer();

    const float opacity = emphasised ? juce::jlimit (0.0f, 1.0f, level / 0.3f)
                                     : juce::jlimit (0.0f, 1.0f, (level - 1.0f) / 0.19999999f + 1.0f);
    clearButton.setIconState (opacity, emphasised && opacity < 1.0f);

    clearButton.repaint();
    repaint();
}
