#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The system's file and folder choosers, shown modally. Tests put a function
// in their place that answers with a file, a folder or a cancel, so no dialog
// blocks a test run.
class NativeFileChooser
{
public:
    enum class Mode
    {
        openFile,
        openFolder,
        saveFile
    };

    struct Request
    {
        Mode mode = Mode::openFile;
        juce::String title;
        juce::File initialLocation;
        juce::String patterns; // "*.png;*.jpg"; empty for any file
    };

    // The chosen file or folder; an empty juce::File when the user cancelled.
    // Message thread: the dialog runs its own modal loop.
    using ChooseFunction = std::function<juce::File (const Request&)>;

    static juce::File choose (const Request& request);

    // An empty function restores the system's dialogs.
    static void setChooseFunction (ChooseFunction function);

    class ScopedOverride
    {
    public:
        explicit ScopedOverride (ChooseFunction function);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;
    };

private:
    NativeFileChooser() = delete;
};
