#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <vector>

namespace mivutest
{
    // The OpenGL contexts attached inside one window's tree, each counting
    // the frames in which it paints the tree, so that a capture can wait for
    // the frame that shows the tree as it is now. Message thread only.
    class OpenGLFrames
    {
    public:
        // Gives every context attached in the tree the kit's frame counter.
        // A renderer can only be set on a detached context, so one attached
        // without it is detached and attached again.
        void adopt (juce::Component& root);

        // Marks now as the moment whose tree must be on the screen and asks
        // every attached context for a frame.
        void start();

        // True once every context started on has painted the tree in a frame
        // begun after start() and swapped that frame's buffers (or has left
        // the screen). Call it from the pump until it holds.
        bool framesSwapped();

        // What framesSwapped() still waits for, for a time-out message.
        juce::String describeWaits() const;

    private:
        struct Adopted
        {
            juce::OpenGLContext* context = nullptr;
            juce::Component::SafePointer<juce::Component> target;
        };

        struct Wait
        {
            Adopted adopted;
            int paintedBefore = 0;
            std::shared_ptr<std::atomic<bool>> swapped;
        };

        static bool stillAttached (const Adopted& a);
        void adoptTree (juce::Component& component);

        std::vector<Adopted> adopted;
        std::vector<Wait> waits;
    };
}
