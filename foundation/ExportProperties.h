#pragma once

#include <juce_core/juce_core.h>

// Ids of an export feature that never builds its tree; they carry no behaviour.
class ExportProperties
{
public:
    inline static const juce::Identifier ExportPropertiesId { "Export" };

    inline static const juce::Identifier ExportProgressPropertyId { "exportProgress" };
    inline static const juce::Identifier ExportStatusPropertyId { "exportStatus" };
    inline static const juce::Identifier ExportCancelPropertyId { "exportCancel" };
    inline static const juce::Identifier ExportTypePropertyId { "exportType" };

    inline static const juce::String StatusIdle { "idle" };
    inline static const juce::String StatusExporting { "exporting" };
    inline static const juce::String StatusSuccess { "success" };
    inline static const juce::String StatusFailed { "failed" };
    inline static const juce::String StatusCancelled { "cancelled" };

    inline static const juce::String TypeVideo { "video" };
    inline static const juce::String TypeAudio { "audio" };
    inline static const juce::String TypeMidi { "midi" };
};
