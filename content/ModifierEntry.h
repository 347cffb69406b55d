#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// One modifier slot of a part: a device modifier record as Base64 text with
// the UUIDs of its gesture and its kind of modifier. The record itself is
// never interpreted here.
class ModifierEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier ModifierId { "ModifierEntry" };
    inline static const juce::Identifier ChainIndexPropertyId { "chainIndex" };
    inline static const juce::Identifier PrioIndexPropertyId { "prioIndex" };
    inline static const juce::Identifier ModifierDataPropertyId { "modifierData" };
    inline static const juce::Identifier ModifierUuidPropertyId { "modifierUuid" };
    inline static const juce::Identifier GestureUuidPropertyId { "gestureUuid" };
    inline static const juce::Identifier UuidPropertyId { "uuid" };

    // The default device record: 176 bytes, while stored content holds
    // 177-byte records (the engine pads the default on upload).
    inline static const juce::String defaultPartModifierString {
        "AgAAAAAAAAAAAAABAAAAAAAAAAAAAAABCAAAAAAEAAAAAAAAAAAAAAEAAAABACAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="
    };

    ModifierEntry();
    ~ModifierEntry() override;

    // A new detached entry holding the defaults; the maker sets its data.
    static juce::ValueTree create();

    // Active entries reach the device: any "modifierUuid" but the None
    // modifier's exact text, so an empty or missing one is active too.
    static bool isActive (const juce::ValueTree& entry);

    std::function<void (juce::String)> onUuidChange;
    std::function<void (int)> onChainIndexChange;
    std::function<void (int)> onPrioIndexChange;
    std::function<void (juce::String)> onModifierDataChange;
    std::function<void (juce::String)> onGestureUuidChange;
    std::function<void (juce::String)> onModifierUuidChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModifierEntry)
};
