#include "gui/settings/GlobalSettingsComponent.h"

#include "firmware/FirmwareUpdaterService.h"
#include "gui/firmware/FirmwareUploadStatus.h"
#include "gui/firmware/FirmwareWarningDialog.h"
#include "platform/WebBrowserLauncher.h"
#include "gui/dialogs/DialogHost.h"

#include <cmath>

namespace
{
    void handToMainComponent (juce::Component* from, std::unique_ptr<DialogBase> dialog)
    {
        dialog->setAlwaysOnTop (true);
        auto* shown = dialog.get();
        if (DialogHost::showFrom (*from, std::move (dialog)))
            shown->toFront (false);
    }
}

GlobalSettingsComponent::GlobalSettingsComponent()
{
    settingInfos = {
        { "Battery Status", SettingsEntry::inlineControl, &batteryState, false },
        { "Tutorial Videos", SettingsEntry::inlineControl, &videoIcon, true },
        { "Mivu Sounds", SettingsEntry::inlineControl, &speakerToggle, true },
        { "Firmware Update", SettingsEntry::inlineControl, &firmwareIcon, true },
        { "Auto power-off", SettingsEntry::inlineControl, &autoPowerDownToggle, true },
        { "Vibration", SettingsEntry::inlineControl, &vibrationToggle, true },
        { "Pitch Bend Scaling", SettingsEntry::wideControl, &pitchBendRange, false },
        { "MIDI Mode", SettingsEntry::wideControl, &midiModeSelector, true },
        { "Mivu Connection", SettingsEntry::wideControl, &connectionSelector, false },
        { "Mobile MIDI Mode", SettingsEntry::inlineControl, &mobileMidiToggle, true },
    };

    addAndMakeVisible (scrollOverlay);
    scrollOverlay.setAlwaysOnTop (true);
    scrollOverlay.onPositionChanged = [this] { resized(); };
    scrollOverlay.onClick = [this] (const juce::MouseEvent& e) { forwardClick (e); };
}

GlobalSettingsComponent::~GlobalSettingsComponent() = default;

void GlobalSettingsComponent::init (juce::ValueTree appTree, juce::ValueTree runtimeTree)
{
    appProperties.wrap (appTree);
    appProperties.onCommTypeChange = [this] (CommType type) { showCommType (type); };
    appProperties.startListening();

    runtimeRoot = runtimeTree;

    mivuProperties.wrap (runtimeRoot);
    mivuProperties.onAutoPowerDownChange = [this] (bool on) { showToggle (autoPowerDownToggle, on); };
    mivuProperties.onPitchBendRangeChange = [this] (juce::uint8 value) { showPitchBendRange (value); };
    mivuProperties.onSpeakerEnableChange = [this] (bool on) { showToggle (speakerToggle, on); };
    mivuProperties.onMidiModeChange = [this] (MivuProperties::MidiMode mode) { showMidiMode ((int) mode); };
    mivuProperties.onMobileMidiModeChange = [this] (bool on) { showToggle (mobileMidiToggle, on); };
    mivuProperties.onVibrationChange = [this] (bool on) { showToggle (vibrationToggle, on); };
    mivuProperties.onFirmwareVersionChange = [this] (juce::String) { postFirmwareIconUpdate(); };
    mivuProperties.startListening();

    mivuRuntimeProperties.wrap (runtimeRoot);
    mivuRuntimeProperties.onFirmwareUpdateInfoDownloadedChange = [this] (bool) { postFirmwareIconUpdate(); };
    mivuRuntimeProperties.startListening();

    runtimeProperties.wrap (runtimeRoot);
    uiProperties.wrap (runtimeRoot);

    batteryState.init (runtimeRoot);
    firmwareIcon.setRuntimeProperties (runtimeRoot);

    // The controls show the stored values; no callback is installed yet, so
    // nothing is written back.
    const auto device = mivuProperties.getValueTree();
    showCommType (appProperties.getCommType());
    showToggle (autoPowerDownToggle, ValueTreeWrapper::readValue<int> (device, MivuProperties::AutoPowerDownPropertyId) != 0);
    showMidiMode (ValueTreeWrapper::readValue<int> (device, MivuProperties::MidiModePropertyId));
    showToggle (mobileMidiToggle, ValueTreeWrapper::readValue<bool> (device, MivuProperties::MobileMidiModePropertyId));
    showToggle (speakerToggle, ValueTreeWrapper::readValue<bool> (device, MivuProperties::SpeakerEnablePropertyId));
    showToggle (vibrationToggle, ValueTreeWrapper::readValue<bool> (device, MivuProperties::VibrationPropertyId));
    showPitchBendRange (ValueTreeWrapper::readValue<int> (device, MivuProperties::PitchBendRangePropertyId));

    speakerToggle.onToggle = [this] (bool on)
    {
        startPending (speakerToggle, togglePendingMs);
        mivuProperties.setValue<bool> (on, MivuProperties::SpeakerEnablePropertyId, true);
    };
    connectionSelector.onCommTypeChanged = [this] (CommType type) { appProperties.setCommType (type, true); };
    mobileMidiToggle.onToggle = [this] (bool on)
    {
        startPending (mobileMidiToggle, mobileMidiPendingMs);
        mivuProperties.setValue<bool> (on, MivuProperties::MobileMidiModePropertyId, true);
    };
    vibrationToggle.onToggle = [this] (bool on)
    {
        startPending (vibrationToggle, togglePendingMs);
        mivuProperties.setValue<bool> (on, MivuProperties::VibrationPropertyId, true);
    };
    pitchBendRange.onRangeChanged = [this] (int value)
    {
        mivuProperties.setValue<int> (value & 0xff, MivuProperties::PitchBendRangePropertyId, true);
    };
    firmwareIcon.onClick = [this] { firmwareClicked(); };
    videoIcon.onClick = [] { WebBrowserLauncher::launch (juce::URL (tutorialVideosUrl)); };
    midiModeSelector.onModeChanged = [this] (MivuProperties::MidiMode mode)
    {
        mivuProperties.setValue<int> ((int) mode, MivuProperties::MidiModePropertyId, false);
    };
    autoPowerDownToggle.onToggle = [this] (bool on)
    {
        startPending (autoPowerDownToggle, togglePendingMs);
        mivuProperties.setValue<int> (on ? 1 : 0, MivuProperties::AutoPowerDownPropertyId, true);
    };

    for (const auto& info : settingInfos)
        addAndMakeVisible (rows.add (new SettingsEntry (info.element, info.forwardClicks, info.layout, info.label)));

    resized();
    updateFirmwareIcon();
}

//==============================================================================
void GlobalSettingsComponent::showCommType (CommType type)
{
    if (type == serialCommType || type == midiCommType)
        connectionSelector.buttons[(size_t) type]->setToggleState (true, juce::sendNotification);
}

void GlobalSettingsComponent::showMidiMode (int mode)
{
    for (size_t i = 0; i < midiModeSelector.buttons.size(); ++i)
        if ((int) MidiModeSelector::modeOfButton ((int) i) == mode)
            midiModeSelector.buttons[i]->setToggleState (true, juce::sendNotification);
}

void GlobalSettingsComponent::showPitchBendRange (int value)
{
    for (auto& button : pitchBendRange.buttons)
        if (button->commandValue == value)
            button->setToggleState (true, juce::sendNotification);
}

void GlobalSettingsComponent::showToggle (SettingsToggleButton& toggle, bool on)
{
    toggle.isOn = on;
    toggle.repaint();
}

void GlobalSettingsComponent::startPending (SettingsToggleButton& toggle, int ms)
{
    toggle.isPending = true;
    toggle.repaint();
    toggle.startTimer (ms);
}

void GlobalSettingsComponent::postFirmwareIconUpdate()
{
    juce::MessageManager::callAsync ([list = juce::Component::SafePointer<GlobalSettingsComponent> (this)]
    {
        if (list != nullptr)
            list->updateFirmwareIcon();
    });
}

//==============================================================================
void GlobalSettingsComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    scrollOverlay.setBounds (0, 0, W, H);

    const float half = (float) W / 2.0f;
    const int leftX = 30;
    const int leftWidth = juce::roundToInt (juce::jmax (half - 60.0f, 0.0f) + 30.0f) - 30;
    const int rightX = juce::roundToInt (half + 30.0f);
    const int rightWidth = juce::roundToInt (juce::jmax ((float) W - half - 60.0f, 0.0f) + half + 30.0f) - rightX;

    std::vector<juce::Rectangle<float>> placed;
    int line = 0;
    bool right = false;

    for (const auto& info : settingInfos)
    {
        if (info.layout == SettingsEntry::inlineControl)
        {
            const int x = right ? rightX : leftX;
            const int width = juce::jmin (right ? rightWidth : leftWidth, inlineRowWidth);
            placed.push_back (juce::Rectangle<int> (x, rowHeight * line, width, rowHeight).toFloat());
            if (right)
                ++line;
            right = ! right;
        }
        else
        {
            if (right)
                ++line;
            placed.push_back (juce::Rectangle<int> (leftX, rowHeight * line, rightX + rightWidth - leftX, rowHeight).toFloat());
            ++line;
            right = false;
        }
    }

    juce::Rectangle<float> enclosing;
    for (const auto& r : placed)
        enclosing = enclosing.isEmpty() ? r : enclosing.getUnion (r);

    contentHeight = enclosing.getHeight();

    if (enclosing.getHeight() > (float) H)
    {
        scrollOverlay.setScrollRange ({ 0.0, (double) (enclosing.getHeight() - (float) H) });
        const float shift = (float) scrollOverlay.getScrollPosition();
        for (auto& r : placed)
            r = r.translated (0.0f, -shift).getSmallestIntegerContainer().toFloat();
    }

    for (int i = 0; i < rows.size() && i < (int) placed.size(); ++i)
        rows[i]->setBounds (placed[(size_t) i].toNearestInt());

    // The scroll mark moves with the rows.
    repaint (getScrollThumbTrack());
}

bool GlobalSettingsComponent::scrolls() const
{
    return contentHeight > (float) getHeight() && getHeight() > 0;
}

juce::Rectangle<int> GlobalSettingsComponent::getScrollThumbTrack() const
{
    return { getWidth() - scrollThumbInset - scrollThumbWidth, 0, scrollThumbWidth, getHeight() };
}

juce::Rectangle<int> GlobalSettingsComponent::getScrollThumb() const
{
    if (! scrolls())
        return {};

    // As long against its track as the view is against the rows, and as far
    // down as the rows are scrolled.
    const auto track = getScrollThumbTrack();
    const float view = (float) getHeight();
    const int length = juce::jmax (scrollThumbWidth * 3, (int) (view * view / contentHeight));
    const auto range = scrollOverlay.getScrollRange();
    const double along = range.getLength() > 0.0
                             ? juce::jlimit (0.0, 1.0, (scrollOverlay.getScrollPosition() - range.getStart()) / range.getLength())
                             : 0.0;
    return track.withHeight (length).withY ((int) std::round (along * (double) (track.getHeight() - length)));
}

void GlobalSettingsComponent::paintOverChildren (juce::Graphics& g)
{
    // A mark at the right edge shows that the rows go on below (or above).
    const auto thumb = getScrollThumb();
    if (thumb.isEmpty())
        return;

    g.setColour (scrollThumbColour);
    g.fillRoundedRectangle (thumb.toFloat(), (float) scrollThumbWidth * 0.5f);
}

void GlobalSettingsComponent::forwardClick (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto overlayBounds = scrollOverlay.getBounds();
    scrollOverlay.setBounds (overlayBounds.withSize (0, 0));
    auto* target = getComponentAt (position);
    scrollOverlay.setBounds (overlayBounds);

    if (target == nullptr || target == this || target == &scrollOverlay)
        return;

    target->mouseUp (e.getEventRelativeTo (target));
}

//==============================================================================
juce::String GlobalSettingsComponent::serialNumber() const
{
    return ValueTreeWrapper::readValue<juce::String> (mivuProperties.getValueTree(), MivuProperties::HardwareSerialNumberId);
}

void GlobalSettingsComponent::showFirmwareWarning()
{
    // One at a time: a second would stack over the one still shown.
    if (lastFirmwareWarning != nullptr && lastFirmwareWarning->isVisible())
        return;

    auto warning = std::make_unique<FirmwareWarningDialog> (runtimeRoot, nullptr);
    lastFirmwareWarning = warning.get();
    handToMainComponent (this, std::move (warning));
}

void GlobalSettingsComponent::updateFirmwareIcon()
{
    auto colour = firmwareIconUnknown;
    const bool feedRead = ValueTreeWrapper::readValue<bool> (mivuRuntimeProperties.getValueTree(),
                                                             MivuRuntimeProperties::FirmwareUpdateInfoDownloadedId);
    if (feedRead)
    {
        const auto version = ValueTreeWrapper::readValue<juce::String> (mivuProperties.getValueTree(), MivuProperties::FirmwareVersionId);
        if (FirmwareUpdaterService::getInstance().isUpdateAvailable (version))
        {
            colour = firmwareIconUpdateAvailable;
            showFirmwareWarning();
        }
        else
        {
            colour = firmwareIconUpToDate;
        }
    }

    // The first shape's fill stands for the icon's colour.
    if (auto* drawable = firmwareIcon.icon.get())
    {
        juce::Component* node = drawable;
        while (node != nullptr && dynamic_cast<juce::DrawableShape*> (node) == nullptr)
            node = node->getNumChildComponents() > 0 ? node->getChildComponent (0) : nullptr;

        if (auto* shape = dynamic_cast<juce::DrawableShape*> (node))
        {
            const auto fill = shape->getFill().colour;
            if (fill != juce::Colour())
                drawable->replaceColour (fill, colour);
        }
    }

    currentIconColour = colour;
    firmwareIcon.repaint();
}

void GlobalSettingsComponent::firmwareClicked()
{
    if (serialNumber().length() == 10)
        return;

    if (appProperties.getCommType() != serialCommType)
    {
        showFirmwareWarning();
        return;
    }

    mivuRuntimeProperties.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusIdle);
    doFirmwareUpdate();
}

void GlobalSettingsComponent::doFirmwareUpdate()
{
    const auto version = ValueTreeWrapper::readValue<juce::String> (mivuProperties.getValueTree(), MivuProperties::FirmwareVersionId);
    if (! FirmwareUpdaterService::getInstance().isUpdateAvailable (version)
        && ! juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown())
        return;

    uiProperties.setValue<bool> (false, UiProperties::SettingsViewStatePropertyId, false);
    handToMainComponent (this, std::make_unique<FirmwareUploadStatus> (runtimeRoot));
}

//==============================================================================
bool GlobalSettingsComponent::firmwareDropsAllowed() const
{
    return appProperties.getCommType() == serialCommType;
}

bool GlobalSettingsComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (serialNumber().length() == 10 || ! firmwareDropsAllowed())
        return false;

    return firmwareIcon.dragHandler.isInterestedInFileDrag (files);
}

void GlobalSettingsComponent::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    if (firmwareDropsAllowed())
        firmwareIcon.dragHandler.fileDragEnter (files, x, y);
}

void GlobalSettingsComponent::fileDragExit (const juce::StringArray& files)
{
    if (firmwareDropsAllowed())
        firmwareIcon.dragHandler.fileDragExit (files);
}

void GlobalSettingsComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (firmwareDropsAllowed())
        firmwareIcon.dragHandler.filesDropped (files, x, y);
}
