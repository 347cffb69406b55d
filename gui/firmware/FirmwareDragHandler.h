#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The drop rules of the firmware icon and the upload window: a drag is
// offered when one of its paths is an existing folder or ends in a firmware
// extension (case-sensitive, from the name's last dot); a drop passes every
// path on, in order, and leaves choosing the usable ones to the service.
template <typename Owner>
class FirmwareDragHandler
{
public:
    using DropCallback = std::function<void (const juce::Array<juce::File>&)>;

    DropCallback onDrop;
    bool dragging = false;
    Owner* owner = nullptr;

    static bool isFirmwarePath (const juce::String& path)
    {
        const juce::File file (path);
        if (file.isDirectory())
            return true;

        const auto name = file.getFileName();
        const int dot = name.lastIndexOfChar ('.');
        if (dot < 0)
            return false;

        const auto extension = name.substring (dot);
        return extension == ".zip" || extension == ".cyacd" || extension == ".hex";
    }

    bool isInterestedInFileDrag (const juce::StringArray& paths) const
    {
        for (const auto& path : paths)
            if (isFirmwarePath (path))
                return true;
        return false;
    }

    void fileDragEnter (const juce::StringArray&, int, int)
    {
        dragging = true;
        repaintOwner();
    }

    void fileDragExit (const juce::StringArray&)
    {
        dragging = false;
        repaintOwner();
    }

    void filesDropped (const juce::StringArray& paths, int, int)
    {
        juce::Array<juce::File> files;
        for (const auto& path : paths)
            files.add (juce::File (path));

        dragging = false;
        repaintOwner();

        if (onDrop)
            onDrop (files);
    }

private:
    void repaintOwner()
    {
        if (owner != nullptr)
            owner->repaint();
    }
};
