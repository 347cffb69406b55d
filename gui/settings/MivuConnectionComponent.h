#pragma once

#include "foundation/CommType.h"
#include "gui/settings/ModeSelectorBase.h"

#include <functional>

// The "Mivu Connection" selector: "USB" and "Bluetooth LE MIDI", in the
// first 60 % of its width; the rest stays empty.
class MivuConnectionComponent : public ModeSelectorBase
{
public:
    using ModeButton = SelectorModeButton;

    MivuConnectionComponent();

    std::function<void (CommType)> onCommTypeChanged;

    static const juce::StringArray& modeTexts();

protected:
    void selected (int index) override;
};
