#pragma once

#include "device/MivuProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A small icon of one mode's looper quantiser: its grid or groove picture,
// nothing when quantising is off.
class ModeQuantizeIcon : public juce::Component
{
public:
    ModeQuantizeIcon();
    ~ModeQuantizeIcon() override;

    // Binds to the device tree, shows the mode's current "quantize" and
    // follows its changes; changes of other modes are ignored.
    void init (MivuMode::ModeId mode, juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    // No effect before init.
    void setType (MivuQuantize::QuantizeType type);

    MivuQuantize::QuantizeType getType() const noexcept { return type; }
    bool hasIcon() const noexcept { return icon != nullptr; }

    void paint (juce::Graphics& g) override;

private:
    void showQuantize (int quantize);

    MivuProperties deviceProperties;
    MivuMode::ModeId mode = MivuMode::noMode;
    MivuQuantize::QuantizeType type = MivuQuantize::off;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeQuantizeIcon)
};
