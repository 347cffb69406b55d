#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/firmware/FirmwareIconElement.h"
#include "gui/firmware/IconElement.h"
#include "gui/settings/MidiModeSelector.h"
#include "gui/settings/MivuConnectionComponent.h"
#include "gui/settings/PitchBendRangeComponent.h"
#include "gui/settings/SettingsBatteryStateComponent.h"
#include "gui/settings/SettingsEntry.h"
#include "gui/settings/SettingsToggleButton.h"
#include "gui/widgets/VerticalScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings rows in two columns, scrolling under an overlay that hands
// its clicks on to the control below. Each control follows its property in
// the device tree or the application settings, and writes it back; the
// firmware icon shows whether an update is known and starts one.
class GlobalSettingsComponent : public juce::Component,
                                public juce::FileDragAndDropTarget
{
public:
    GlobalSettingsComponent();
    ~GlobalSettingsComponent() override;

    inline static const juce::String tutorialVideosUrl { "https://www.mivu.example/tutorials" };
    // Spelled out: a copy of a juce::Colours constant taken during static
    // initialisation may run before that constant is built.
    inline static const juce::Colour firmwareIconUnknown { 0xffff0000 };        // red
    inline static const juce::Colour firmwareIconUpdateAvailable { 0xff90ee90 }; // light green
    inline static const juce::Colour firmwareIconUpToDate { 0xff4c4d5a };
    static constexpr int togglePendingMs = 1000;
    static constexpr int mobileMidiPendingMs = 10000;
    static constexpr int rowHeight = 50;
    static constexpr int inlineRowWidth = 280;

    struct SettingInfo
    {
        juce::String label;
        SettingsEntry::Layout layout;
        SettingEntryComponentElement* element;
        bool forwardClicks;
    };

    void init (juce::ValueTree appTree, juce::ValueTree runtimeTree);

    void updateFirmwareIcon();
    void doFirmwareUpdate();

    // The colour the firmware icon is drawn in now.
    juce::Colour firmwareIconColour() const noexcept { return currentIconColour; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    // True while the rows are taller than the list; the mark that says so,
    // empty when they fit.
    bool scrolls() const;
    juce::Rectangle<int> getScrollThumb() const;
    juce::Rectangle<int> getScrollThumbTrack() const;
    static constexpr int scrollThumbWidth = 5;
    static constexpr int scrollThumbInset = 6;
    inline static const juce::Colour scrollThumbColour { 0x99ffffff };

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::vector<SettingInfo> settingInfos;

    SettingsBatteryStateComponent batteryState;
    SettingsToggleButton speakerToggle;
    PitchBendRangeComponent pitchBendRange;
    FirmwareIconElement firmwareIcon { IconElement::download };
    IconElement videoIcon { IconElement::play };
    MidiModeSelector midiModeSelector;
    SettingsToggleButton autoPowerDownToggle;
    MivuConnectionComponent connectionSelector;
    SettingsToggleButton mobileMidiToggle;
    SettingsToggleButton vibrationToggle;

    VerticalScrollOverlay scrollOverlay;
    juce::OwnedArray<SettingsEntry> rows;

    // The list's own wrapper of the device tree: its writes of "midiMode"
    // leave it out, the toggles' writes do not.
    MivuProperties mivuProperties;

    // The last firmware warning this list showed; empty once it is deleted.
    juce::Component::SafePointer<DialogBase> lastFirmwareWarning;

private:
    void forwardClick (const juce::MouseEvent& e);
    void firmwareClicked();
    void showFirmwareWarning();
    bool firmwareDropsAllowed() const;
    juce::String serialNumber() const;

    void showCommType (CommType type);
    void showMidiMode (int mode);
    void showPitchBendRange (int value);
    static void showToggle (SettingsToggleButton& toggle, bool on);
    void startPending (SettingsToggleButton& toggle, int ms);
    void postFirmwareIconUpdate();

    juce::ValueTree runtimeRoot;
    MivuAppProperties appProperties;
    MivuRuntimeProperties mivuRuntimeProperties;
    RuntimeProperties runtimeProperties;
    UiProperties uiProperties;
    juce::Colour currentIconColour;
    float contentHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsComponent)
};
