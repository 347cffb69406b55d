#include "foundation/UiProperties.h"

UiProperties::UiProperties()
    : ValueTreeWrapper (UiPropertiesId)
{
}

UiProperties::~UiProperties() = default;

void UiProperties::initValueTree()
{
    setValue<bool> (false, SettingsViewStatePropertyId, false);
    setValue<bool> (false, TutorialsViewStatePropertyId, false);
    setValue<juce::String> (ContentBrowserViewSongs, ContentBrowserViewId, false);
    setValue<juce::String> (ContentViewHomeString, ContentViewPropertyId, false);

    // The missing triggers read false, so both start at true.
    toggleValue (AddButtonClickedPropertyId, false);
    toggleValue (BluetoothButtonClickedPropertyId, false);
}

void UiProperties::setBrowserViewState (juce::String tab)
{
    setValue<juce::String> (tab, ContentBrowserViewId, false);
}

void UiProperties::setContentView (juce::String view, bool notifySelf)
{
    setValue<juce::String> (view, ContentViewPropertyId, notifySelf);
}

void UiProperties::setLoadingIndicatorVisible (bool visible, bool force, bool notifySelf)
{
    ScopedOnlyNotifyOnChange alwaysNotify (*this, false);
    setValue<bool> (force, LoadingIndicatorForceId, notifySelf);
    setValue<bool> (visible, LoadingIndicatorVisible, notifySelf);
}

void UiProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == SettingsViewStatePropertyId)
        dispatchValue (onSettingsViewStateChange, valueTree, id);
    else if (id == ContentViewPropertyId)
        dispatchValue (onContentViewChange, valueTree, id);
    else if (id == SearchTextPropertyId)
        dispatchValue (onSearchTextChange, valueTree, id);
    else if (id == AddButtonClickedPropertyId)
        dispatchTrigger (onAddButtonClicked);
    else if (id == BluetoothButtonClickedPropertyId)
        dispatchTrigger (onBluetoothButtonClicked);
    else if (id == TutorialsViewStatePropertyId)
        dispatchValue (onTutorialsViewStateChange, valueTree, id);
    else if (id == ContentBrowserViewId)
        dispatchValue (onContentBrowserViewChange, valueTree, id);
    else if (id == LoadingIndicatorVisible)
    {
        if (onLoadingIndicatorVisibleChange)
            onLoadingIndicatorVisibleChange (readValue<bool> (valueTree, LoadingIndicatorVisible),
                                             readValue<bool> (valueTree, LoadingIndicatorForceId));
    }
    else if (id == BrowserTabsBottomY)
        dispatchValue (onBrowserTabsBottomYChange, valueTree, id);
}
