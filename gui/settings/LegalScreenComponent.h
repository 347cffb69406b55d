#pragma once

#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/widgets/CloseButton.h"
#include "gui/widgets/InvisibleLinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The legal and information page laid over the settings panel: credits and
// licences, the privacy policy link, and "Save Log File", which packs the
// debug logs into "MivuLogFiles.zip" in a folder the user chooses.
class LegalScreenComponent : public juce::Component
{
public:
    LegalScreenComponent();
    ~LegalScreenComponent() override;

    inline static const juce::String archiveName { "MivuLogFiles.zip" };
    inline static const juce::String chooserTitle { "Save Debug Logs" };
    inline static const juce::String creditUrl { "https://ffmpeg.org" };
    inline static const juce::String privacyUrl { "https://www.mivu.example/privacy" };

    void init (juce::ValueTree runtimeRoot);

    // The page's text: the credit and its link, the licences, the privacy
    // link and the closing line.
    static juce::AttributedString pageText();

    // Writes the archive into the folder, replacing an earlier one; failures
    // are logged only. Runs to its end before returning.
    void exportLogsTo (const juce::File& folder);

    // The same, from the logs below a data folder; any thread.
    static void writeArchive (const juce::File& dataFolder, const juce::File& folder);

    // "Save Log File" packs on a thread of its own; meanwhile the button is
    // disabled and says so.
    bool isExporting() const noexcept { return exportThread != nullptr; }
    inline static const juce::String saveLogText { "Save Log File" };
    inline static const juce::String savingLogText { "Saving..." };

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Rectangle<float> frame;
    float outlineThickness = 1.0f;
    float cornerRadius = 4.0f;
    MivuGUI::CloseButton closeButton;

    InvisibleLinkButton creditLink { juce::URL (creditUrl) };
    InvisibleLinkButton privacyLink { juce::URL (privacyUrl) };
    juce::TextButton saveLogButton { saveLogText };

private:
    void exportLogs();
    void exportFinished();
    juce::File appDataFolder() const;

    class ExportThread;
    std::unique_ptr<ExportThread> exportThread;

    UiProperties uiProperties;
    RuntimeProperties runtimeProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegalScreenComponent)
};
