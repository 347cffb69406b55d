#pragma once

#include "foundation/CommType.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>

// The saved application settings: the "MivuAppProperties" child of the
// persistent root "MivuApp". Every id and text here is part of the settings
// file's format.
class MivuAppProperties : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MivuAppPropertiesId { "MivuAppProperties" };

    inline static const juce::Identifier LastLoadedLoopPropertyId { "lastLoop" };
    inline static const juce::Identifier LastLoadedPresetPropertyId { "lastPreset" };
    inline static const juce::Identifier WelcomeScreenActiveId { "WelcomeScreenActive" };
    inline static const juce::Identifier CommTypePropertyId { "commType" };
    inline static const juce::Identifier UserUuidId { "UserUUID" };
    // Where the flashing tools are installed; unset: the defaults.
    inline static const juce::Identifier Esp32ToolPathPropertyId { "esp32ToolPath" };
    inline static const juce::Identifier CapsenseToolPathPropertyId { "capsenseToolPath" };
    inline static const juce::Identifier DfuUtilPathPropertyId { "dfuUtilPath" };

    inline static const juce::String SerialCommTypeText { "SerialCommType" };
    inline static const juce::String MidiCommTypeText { "MidiCommType" };
    inline static const juce::String NoneCommTypeText { "NoneCommType" };

    MivuAppProperties();
    ~MivuAppProperties() override;

    // Exact, case-sensitive match of the stored text; anything unknown,
    // a missing value included, is noneCommType.
    CommType getCommType() const;

    // Tells this wrapper's own callback too. The second argument is accepted
    // for callers that pass one; it changes nothing.
    void setCommType (CommType type, bool notifySelf = true);

    // A tool path setting as a file: empty when unset, and, with a debug log
    // line, when the text is not an absolute path ("~/" counts as one).
    juce::File getToolPath (const juce::Identifier& id) const;

    std::function<void (juce::ValueTree)> onLastLoopChange;
    std::function<void (juce::ValueTree)> onLastPresetChange;
    std::function<void (CommType)> onCommTypeChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;
    void processValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MivuAppProperties)
};
