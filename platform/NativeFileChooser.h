#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The system's file and folder choosers, shown modally or without blocking.
// Tests put a function in their place that answers with a file, a folder or
// a cancel, so no dialog blocks a test run; an asynchronous replacement can
// hold its answer back while the test changes the world around it.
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

    // Shows the chooser and returns at once; `onResult` gets the answer later
    // on the message thread (an empty juce::File for a cancel). The caller
    // must check that whatever it captured still exists. Without an
    // asynchronous replacement, a replacement of `choose` answers at once.
    using ResultFunction = std::function<void (juce::File)>;
    using ChooseAsyncFunction = std::function<void (const Request&, ResultFunction)>;

    static void chooseAsync (const Request& request, ResultFunction onResult);

    // An empty function restores the system's dialogs.
    static void setChooseFunction (ChooseFunction function);
    static void setChooseAsyncFunction (ChooseAsyncFunction function);

    class ScopedOverride
    {
    public:
        explicit ScopedOverride (ChooseFunction function);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;
    };

    class ScopedAsyncOverride
    {
    public:
        explicit ScopedAsyncOverride (ChooseAsyncFunction function);
        ~ScopedAsyncOverride();

        ScopedAsyncOverride (const ScopedAsyncOverride&) = delete;
        ScopedAsyncOverride& operator= (const ScopedAsyncOverride&) = delete;
    };

private:
    NativeFileChooser() = delete;
};
