#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// The "UI" tree under the run-time root: screen state that components share
// without holding each other. Never saved.
class UiProperties : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier UiPropertiesId { "UI" };

    inline static const juce::Identifier SettingsViewStatePropertyId { "settingsViewState" };
    inline static const juce::Identifier ContentViewPropertyId { "contentView" };
    inline static const juce::Identifier ContentBrowserViewId { "contentBrowserView" };
    inline static const juce::Identifier SearchTextPropertyId { "searchText" };
    inline static const juce::Identifier AddButtonClickedPropertyId { "addButtonClicked" };
    inline static const juce::Identifier BluetoothButtonClickedPropertyId { "bluetoothButtonClicked" };
    inline static const juce::Identifier TutorialsViewStatePropertyId { "tutorialsViewState" };
    inline static const juce::Identifier LoadingIndicatorVisible { "loadingIndicatorVisible" };
    inline static const juce::Identifier LoadingIndicatorForceId { "ForceLoadingIndicatorVisible" };
    inline static const juce::Identifier BrowserTabsBottomY { "browserTabsBottomY" };

    inline static const juce::String ContentViewHomeString { "home" };
    inline static const juce::String ContentViewBrowserString { "browser" };
    inline static const juce::String ContentViewLoopEditorString { "loopEditor" };

    inline static const juce::String ContentBrowserViewSongs { "browserSongs" };
    inline static const juce::String ContentBrowserViewLoops { "browserLoops" };
    inline static const juce::String ContentBrowserViewPresets { "browserPresets" };

    UiProperties();
    ~UiProperties() override;

    void setBrowserViewState (juce::String tab);
    void setContentView (juce::String view, bool notifySelf);

    // Both values are announced even when unchanged, the force value first,
    // so a listener of "loadingIndicatorVisible" always reads the new force.
    void setLoadingIndicatorVisible (bool visible, bool force, bool notifySelf);

    std::function<void (bool)> onSettingsViewStateChange;
    std::function<void (juce::String)> onContentViewChange;
    std::function<void (juce::String)> onContentBrowserViewChange;
    std::function<void (juce::String)> onSearchTextChange;
    std::function<void()> onAddButtonClicked;
    std::function<void()> onBluetoothButtonClicked;
    std::function<void (bool)> onTutorialsViewStateChange;
    std::function<void (bool visible, bool force)> onLoadingIndicatorVisibleChange;
    std::function<void (int)> onBrowserTabsBottomYChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (UiProperties)
};
