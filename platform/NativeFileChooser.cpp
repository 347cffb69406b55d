#include "platform/NativeFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    NativeFileChooser::ChooseFunction& chooseOverride()
    {
        static NativeFileChooser::ChooseFunction function;
        return function;
    }

    NativeFileChooser::ChooseAsyncFunction& chooseAsyncOverride()
    {
        static NativeFileChooser::ChooseAsyncFunction function;
        return function;
    }

    int chooserFlags (NativeFileChooser::Mode mode)
    {
        switch (mode)
        {
            case NativeFileChooser::Mode::openFile:
                return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
            case NativeFileChooser::Mode::openFolder:
                return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
            case NativeFileChooser::Mode::saveFile:
                return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
        }

        return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    }

    juce::File showSystemChooser (const NativeFileChooser::Request& request)
    {
        juce::FileChooser chooser (request.title, request.initialLocation, request.patterns, true);

        switch (request.mode)
        {
            case NativeFileChooser::Mode::openFile:
                return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
            case NativeFileChooser::Mode::openFolder:
                return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
            case NativeFileChooser::Mode::saveFile:
                return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
        }

        return {};
    }
}

juce::File NativeFileChooser::choose (const Request& request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A copy, so a replacement that restores the default while it runs
    // does not destroy itself.
    const auto function = chooseOverride();
    return function ? function (request) : showSystemChooser (request);
}

void NativeFileChooser::chooseAsync (const Request& request, ResultFunction onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto function = chooseAsyncOverride())
    {
        function (request, std::move (onResult));
        return;
    }

    if (const auto function = chooseOverride())
    {
        const auto file = function (request);
        if (onResult)
            onResult (file);
        return;
    }

    // The chooser lives until its answer has been handed on; it is let go
    // from a posted message, not inside its own callback.
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialLocation, request.patterns, true);
    chooser->launchAsync (chooserFlags (request.mode), [chooser, onResult] (const juce::FileChooser& done)
    {
        juce::MessageManager::callAsync ([chooser] {});
        if (onResult)
            onResult (done.getResult());
    });
}

void NativeFileChooser::setChooseAsyncFunction (ChooseAsyncFunction function)
{
    JUCE_ASSERT_MESSAGE_THREAD
    chooseAsyncOverride() = std::move (function);
}

NativeFileChooser::ScopedAsyncOverride::ScopedAsyncOverride (ChooseAsyncFunction function)
{
    setChooseAsyncFunction (std::move (function));
}

NativeFileChooser::ScopedAsyncOverride::~ScopedAsyncOverride()
{
    setChooseAsyncFunction ({});
}

void NativeFileChooser::setChooseFunction (ChooseFunction function)
{
    JUCE_ASSERT_MESSAGE_THREAD
    chooseOverride() = std::move (function);
}

NativeFileChooser::ScopedOverride::ScopedOverride (ChooseFunction function)
{
    setChooseFunction (std::move (function));
}

NativeFileChooser::ScopedOverride::~ScopedOverride()
{
    setChooseFunction ({});
}
