#include "platform/NativeFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    NativeFileChooser::ChooseFunction& chooseOverride()
    {
        static NativeFileChooser::ChooseFunction function;
        return function;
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
