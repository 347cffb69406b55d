#include "gui/widgets/ModeQuantizeIcon.h"

#include "BinaryData.h"

namespace
{
    // Resource names of the pictures, by mode 0 to 3.
    const char* const grooveIcons[] = { "groove_icon_drums_svg", "groove_icon_bass_svg", "groove_icon_chord_svg", "groove_icon_lead_svg" };
    const char* const gridIcons[] = { "grid_icon_drums_svg", "grid_icon_bass_svg", "grid_icon_chord_svg", "grid_icon_lead_svg" };

    std::unique_ptr<juce::Drawable> drawableNamed (const char* resourceName)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resourceName, size);
        return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
    }
}

ModeQuantizeIcon::ModeQuantizeIcon() = default;
ModeQuantizeIcon::~ModeQuantizeIcon() = default;

void ModeQuantizeIcon::init (MivuMode::ModeId newMode, juce::ValueTree, juce::ValueTree runtimeRoot)
{
    mode = newMode;
    deviceProperties.wrap (runtimeRoot);
    deviceProperties.onQuantizeChange = [this] (MivuMode::ModeId changed, MivuQuantize::ml_quantizer_mode quantize)
    {
        if (changed == mode)
            showQuantize ((int) quantize);
    };
    deviceProperties.startListening();

    int current = MivuQuantize::ML_QUANTIZER_MODE_OFF;
    for (const auto& child : deviceProperties.getValueTree())
        if (child.hasType (MivuProperties::ModeSettingsId)
            && child[MivuProperties::ModeSettingsModePropertyId].toString() == MivuMode::getModeName (mode))
            current = (int) child[MivuProperties::ModeSettingsQuantizePropertyId];

    showQuantize (current);
}

void ModeQuantizeIcon::showQuantize (int quantize)
{
    setType (quantize == MivuQuantize::ML_QUANTIZER_MODE_GROOVE ? MivuQuantize::groove
             : quantize == MivuQuantize::ML_QUANTIZER_MODE_GRID ? MivuQuantize::grid
                                                                  : MivuQuantize::off);
}

void ModeQuantizeIcon::setType (MivuQuantize::QuantizeType newType)
{
    if (mode == MivuMode::noMode)
        return;

    type = newType;
    icon.reset();

    if (mode >= MivuMode::drums && mode <= MivuMode::lead)
    {
        if (type == MivuQuantize::groove)
            icon = drawableNamed (grooveIcons[mode]);
        else if (type == MivuQuantize::grid)
            icon = drawableNamed (gridIcons[mode]);
    }

    repaint();
}

void ModeQuantizeIcon::paint (juce::Graphics& g)
{
    if (icon != nullptr)
        icon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
