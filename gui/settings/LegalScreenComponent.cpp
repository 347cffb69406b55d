#include "gui/settings/LegalScreenComponent.h"

#include "gui/widgets/AppBlueRuns.h"
#include "gui/widgets/MivuColors.h"
#include "platform/NativeFileChooser.h"

LegalScreenComponent::LegalScreenComponent()
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (creditLink);
    addAndMakeVisible (privacyLink);

    addAndMakeVisible (saveLogButton);
    saveLogButton.onClick = [this] { exportLogs(); };
}

// Packs one archive, then tells the page on the message thread.
class LegalScreenComponent::ExportThread : public juce::Thread
{
public:
    ExportThread (LegalScreenComponent& owner, juce::File data, juce::File target)
        : juce::Thread ("LogExport"), page (&owner), dataFolder (std::move (data)), folder (std::move (target))
    {
    }

    ~ExportThread() override
    {
        // An archive under way is finished, so no temporary file is left.
        stopThread (-1);
    }

    void run() override
    {
        writeArchive (dataFolder, folder);
        juce::MessageManager::callAsync ([page = page]
        {
            if (page != nullptr)
                page->exportFinished();
        });
    }

private:
    juce::Component::SafePointer<LegalScreenComponent> page;
    const juce::File dataFolder, folder;
};

LegalScreenComponent::~LegalScreenComponent() = default;

void LegalScreenComponent::init (juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    runtimeProperties.wrap (runtimeRoot);
    uiProperties.onSettingsViewStateChange = [this] (bool) { setVisible (false); };
    uiProperties.startListening();
}

juce::AttributedString LegalScreenComponent::pageText()
{
    const juce::Font plain (25.0f);
    const auto underlined = plain.withStyle (juce::Font::underlined);
    const auto white = juce::Colours::white;

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("Video playback uses the FFmpeg libraries, at ", plain, white);
    text.append ("ffmpeg.org", underlined, MivuColors::AppBlue);
    text.append ("\n\n", plain, white);
    text.append ("Mivu Companion is free software under the GPL-3.0-or-later, built on JUCE (GPL-3.0). "
                 "It uses FFmpeg (LGPL-2.1-or-later), the Open Sans font (Apache-2.0), the Josefin Sans font (OFL-1.1), "
                 "libcurl (curl licence), zlib (Zlib), libpng (libpng licence), libjpeg-turbo (IJG and BSD-3-Clause) "
                 "and FreeType (FreeType licence).",
                 plain.withHeight (17.0f), white);
    text.append ("\n\n", plain, white);
    text.append ("Privacy Policy", underlined, MivuColors::AppBlue);
    text.append ("\n\nMivu Companion, by Quorvent, 2026", plain, white);
    return text;
}

void LegalScreenComponent::resized()
{
    const float half = outlineThickness * 0.5f;
    frame = getLocalBounds().toFloat().reduced (juce::jmin (half, (float) getWidth() * 0.5f),
                                                juce::jmin (half, (float) getHeight() * 0.5f));

    closeButton.setBounds (10, 10, 25, 25);

    const int W = getWidth(), H = getHeight();
    const int band = juce::jmin (H, 50);
    saveLogButton.setBounds (20, H - band + 10, juce::jmin (90, juce::jmax (0, W - 20)), juce::jmax (0, band - 20));
}

void LegalScreenComponent::paint (juce::Graphics& g)
{
    g.setColour (MivuColors::InfoDialogBackground);
    g.fillRoundedRectangle (frame, cornerRadius);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (frame, cornerRadius, outlineThickness);

    juce::TextLayout layout;
    layout.createLayout (pageText(), frame.getWidth());
    layout.draw (g, frame);

    // The links go where the layout puts the AppBlue runs, as if it were
    // centred in the whole page.
    const auto placed = juce::Justification (juce::Justification::centred)
                            .appliedToRectangle (juce::Rectangle<float> (layout.getWidth(), layout.getHeight()),
                                                 getLocalBounds().toFloat());
    const auto offset = placed.getPosition().roundToInt();
    const auto boxes = AppBlueRuns::boxesOf (layout);
    for (int i = 0; i < boxes.size(); ++i)
        (i == 0 ? creditLink : privacyLink).setBounds (boxes[i].translated (offset.x, offset.y));
}

juce::File LegalScreenComponent::appDataFolder() const
{
    const auto path = ValueTreeWrapper::readValue<juce::String> (runtimeProperties.getValueTree(),
                                                                 RuntimeProperties::AppDataPathPropertyId);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void LegalScreenComponent::exportLogs()
{
    if (isExporting())
        return;

    const auto folder = NativeFileChooser::choose ({ NativeFileChooser::Mode::openFolder, chooserTitle, {}, {} });
    if (folder == juce::File())
        return;

    // Level 9 takes a while on a large log: the window stays responsive.
    saveLogButton.setEnabled (false);
    saveLogButton.setButtonText (savingLogText);
    exportThread = std::make_unique<ExportThread> (*this, appDataFolder(), folder);
    exportThread->startThread();
}

void LegalScreenComponent::exportFinished()
{
    exportThread.reset();
    saveLogButton.setButtonText (saveLogText);
    saveLogButton.setEnabled (true);
}

void LegalScreenComponent::exportLogsTo (const juce::File& folder)
{
    writeArchive (appDataFolder(), folder);
}

void LegalScreenComponent::writeArchive (const juce::File& data, const juce::File& folder)
{
    const auto target = folder.getChildFile (archiveName);

    juce::ZipFile::Builder builder;
    auto addSource = [&] (const juce::String& relativePath)
    {
        if (data == juce::File())
            return;

        const auto source = data.getChildFile (relativePath);
        if (source.isDirectory())
        {
            // Hidden files too; by name, so archives of the same folder agree.
            auto files = source.findChildFiles (juce::File::findFiles, false);
            files.sort();
            for (const auto& file : files)
                builder.addFile (file, 9, file.getFileName());
        }
        else if (source.existsAsFile())
        {
            builder.addFile (source, 9, source.getFileName());
        }
    };
    addSource ("DebugLog");
    addSource ("FWUpdateLog.txt");
    addSource ("Songs/debugBackupFiles");

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (! stream.openedOk() || ! builder.writeToStream (stream, nullptr))
        {
            juce::Logger::writeToLog ("ERROR - Unable to write to temporary zip file");
            return;
        }
        stream.flush();
        if (stream.getStatus().failed())
        {
            juce::Logger::writeToLog ("ERROR - Unable to write to temporary zip file");
            return;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        juce::Logger::writeToLog ("ERROR - Unable to create file (" + target.getFullPathName() + ") from temporary file");
}
