#include "device/MivuRuntimeProperties.h"

#include "foundation/ValueTreeHelpers.h"

#include <cstdlib>

MivuRuntimeProperties::MivuRuntimeProperties()
    : ValueTreeWrapper (MivuRuntimePropertiesId)
{
}

MivuRuntimeProperties::~MivuRuntimeProperties() = default;

void MivuRuntimeProperties::initValueTree()
{
    setValue<bool> (false, FirmwareUploadRunningId, false);
    setValue<juce::String> (juce::String (0) + "," + juce::String (0), FirmwareUploadProgressPropertyId, false);
    setFirmwareUploadStatus (FirmwareUploadStatusIdle);
    setValue<bool> (false, UsingLegacyCommsFormatId, false);
    setValue<juce::String> ({}, OnConnectedDeviceSongNameReceivedId, false);
}

void MivuRuntimeProperties::setFirmwareUploadStatus (juce::String status, bool)
{
    // Always posted, also from the message thread, so status writes keep
    // their order with the deliveries they cause.
    juce::MessageManager::callAsync ([this, token = aliveFlag.getToken(), status]
    {
        if (WrapperAliveFlag::isAlive (token))
            setValue<juce::String> (status, FirmwareUploadStatusPropertyId, false);
    });
}

void MivuRuntimeProperties::setFirmwareUploadRunning (bool running)
{
    ValueTreeHelpers::callOnMessageThread ([this, token = aliveFlag.getToken(), running]
    {
        if (! WrapperAliveFlag::isAlive (token))
            return;

        // A new upload is announced even when the flag already stands.
        const ScopedOnlyNotifyOnChange scope (*this, running ? false : getOnlyNotifyOnChange());
        setValue<bool> (running, FirmwareUploadRunningId, false);
    });
}

void MivuRuntimeProperties::setFirmwareUpdateInfoDownloaded (bool downloaded)
{
    ValueTreeHelpers::callOnMessageThread ([this, token = aliveFlag.getToken(), downloaded]
    {
        if (WrapperAliveFlag::isAlive (token))
            setValue<bool> (downloaded, FirmwareUpdateInfoDownloadedId, false);
    });
}

void MivuRuntimeProperties::toggleFirmwareUploadLog()
{
    ValueTreeHelpers::callOnMessageThread ([this, token = aliveFlag.getToken()]
    {
        if (WrapperAliveFlag::isAlive (token))
            toggleValue (FirmwareUploadLogId, false);
    });
}

void MivuRuntimeProperties::setSerialPortName (const juce::String& name)
{
    setValue<juce::String> (name, SerialPortNameId, false);
}

juce::String MivuRuntimeProperties::toText (const SerialPortOpenProblem& problem)
{
    return problem.isProblem() ? juce::String (problem.error) + " " + problem.port : juce::String();
}

MivuRuntimeProperties::SerialPortOpenProblem MivuRuntimeProperties::serialPortOpenProblemFrom (const juce::String& text)
{
    SerialPortOpenProblem problem;
    problem.error = text.upToFirstOccurrenceOf (" ", false, false).getIntValue();
    problem.port = text.fromFirstOccurrenceOf (" ", false, false);
    return problem.isProblem() ? problem : SerialPortOpenProblem();
}

void MivuRuntimeProperties::setSerialPortOpenProblem (const SerialPortOpenProblem& problem)
{
    const ScopedOnlyNotifyOnChange onlyChanges (*this, true);
    setValue<juce::String> (toText (problem), SerialPortOpenProblemId, false);
}

MivuRuntimeProperties::SerialPortOpenProblem MivuRuntimeProperties::getSerialPortOpenProblem() const
{
    return serialPortOpenProblemFrom (readValue<juce::String> (valueTree, SerialPortOpenProblemId));
}

void MivuRuntimeProperties::setOnConnectedDeviceSongName (const juce::String& name)
{
    const ScopedOnlyNotifyOnChange always (*this, false);
    setValue<juce::String> (name, OnConnectedDeviceSongNameReceivedId, false);
}

std::pair<juce::int16, juce::int16> MivuRuntimeProperties::parseProgress (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", {});

    auto tokenValue = [&tokens] (int index)
    {
        const auto token = index < tokens.size() ? tokens[index] : juce::String();
        return (juce::int16) std::atoi (token.toRawUTF8());
    };

    return { tokenValue (0), tokenValue (1) };
}

void MivuRuntimeProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == SerialPortNameId)
    {
        dispatchValue<juce::String> (onSerialPortNameChange, valueTree, id);
    }
    else if (id == FirmwareUpdateInfoDownloadedId)
    {
        dispatchValue<bool> (onFirmwareUpdateInfoDownloadedChange, valueTree, id);
    }
    else if (id == FirmwareUploadRunningId)
    {
        dispatchValue<bool> (onFirmwareUploadRunningChange, valueTree, id);
    }
    else if (id == FirmwareUploadProgressPropertyId)
    {
        if (onFirmwareUploadProgressChange)
        {
            const auto progress = parseProgress (readValue<juce::String> (valueTree, id));
            onFirmwareUploadProgressChange (progress.first, progress.second);
        }
    }
    else if (id == FirmwareUploadStatusPropertyId)
    {
        // Posted even without a callback: one installed before the call runs
        // still hears the value current by then.
        juce::MessageManager::callAsync ([this, token = aliveFlag.getToken()]
        {
            if (WrapperAliveFlag::isAlive (token) && onFirmwareUploadStatusChange)
                onFirmwareUploadStatusChange (readValue<juce::String> (valueTree, FirmwareUploadStatusPropertyId));
        });
    }
    else if (id == FirmwareUploadCancelTriggerPropertyId)
    {
        dispatchTrigger (onFirmwareUploadCancel);
    }
    else if (id == FirmwareUploadLogId)
    {
        dispatchTrigger (onFirmwareUploadLog);
    }
    else if (id == UsingLegacyCommsFormatId)
    {
        dispatchValue<bool> (onUsingLegacyCommsFormatChange, valueTree, id);
    }
    else if (id == OnConnectedDeviceSongNameReceivedId)
    {
        dispatchValue<juce::String> (onConnectedDeviceSongNameReceived, valueTree, id);
    }
    else if (id == SerialPortOpenProblemId)
    {
        if (onSerialPortOpenProblemChange)
            onSerialPortOpenProblemChange (serialPortOpenProblemFrom (readValue<juce::String> (valueTree, id)));
    }
}
