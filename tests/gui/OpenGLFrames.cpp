#include "tests/gui/OpenGLFrames.h"

#include <map>
#include <mutex>

namespace mivutest
{
    namespace
    {
        // Counts, per context, the frames rendered under the message
        // manager's lock: only those paint the component tree, and they
        // paint it as it stands while the lock holds the message thread.
        // JUCE calls the renderer of a frame before it paints the tree.
        class FrameCounter : public juce::OpenGLRenderer
        {
        public:
            void newOpenGLContextCreated() override {}
            void openGLContextClosing() override {}

            void renderOpenGL() override
            {
                auto* mm = juce::MessageManager::getInstanceWithoutCreating();
                if (mm == nullptr || ! mm->currentThreadHasLockedMessageManager())
                    return;

                if (auto* context = juce::OpenGLContext::getCurrentContext())
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    ++painted[context];
                }
            }

            int paintedFrames (juce::OpenGLContext* context)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                const auto found = painted.find (context);
                return found != painted.end() ? found->second : 0;
            }

        private:
            std::mutex mutex;
            std::map<juce::OpenGLContext*, int> painted;
        };

        // Never deleted: a context may keep the renderer after every window
        // of the kit has gone.
        FrameCounter& frameCounter()
        {
            static auto* counter = new FrameCounter();
            return *counter;
        }
    }

    bool OpenGLFrames::stillAttached (const Adopted& a)
    {
        return a.target != nullptr && juce::OpenGLContext::getContextAttachedTo (*a.target) == a.context
            && a.context->isAttached();
    }

    void OpenGLFrames::adopt (juce::Component& root)
    {
        adopted.erase (std::remove_if (adopted.begin(), adopted.end(), [] (const Adopted& a) { return a.target == nullptr; }),
                       adopted.end());
        adoptTree (root);
    }

    void OpenGLFrames::adoptTree (juce::Component& component)
    {
        if (auto* context = juce::OpenGLContext::getContextAttachedTo (component))
        {
            const bool known = std::any_of (adopted.begin(), adopted.end(), [&] (const Adopted& a)
            {
                return a.context == context && a.target.getComponent() == &component;
            });

            if (! known)
            {
                context->detach();
                context->setRenderer (&frameCounter());
                context->attachTo (component);
                adopted.push_back ({ context, &component });
            }
        }

        for (auto* child : component.getChildren())
            adoptTree (*child);
    }

    void OpenGLFrames::start()
    {
        waits.clear();

        for (const auto& a : adopted)
        {
            if (! stillAttached (a))
                continue;

            // Read before the request: a frame counted later took the lock
            // after this point, so it paints the tree as it is now.
            waits.push_back ({ a, frameCounter().paintedFrames (a.context), nullptr });
            a.context->triggerRepaint();
        }
    }

    bool OpenGLFrames::framesSwapped()
    {
        bool all = true;

        for (auto& w : waits)
        {
            if (! stillAttached (w.adopted))
                continue;

            if (w.swapped == nullptr)
            {
                if (frameCounter().paintedFrames (w.adopted.context) <= w.paintedBefore)
                {
                    all = false;
                    continue;
                }

                // Work queued now runs at the start of a later frame, so only
                // after the painting frame's buffers were swapped.
                w.swapped = std::make_shared<std::atomic<bool>> (false);
                w.adopted.context->executeOnGLThread ([flag = w.swapped] (juce::OpenGLContext&) { *flag = true; }, false);
            }

            if (! w.swapped->load())
                all = false;
        }

        return all;
    }

    juce::String OpenGLFrames::describeWaits() const
    {
        juce::StringArray lines;

        for (const auto& w : waits)
        {
            if (! stillAttached (w.adopted))
                continue;

            const auto name = w.adopted.target->getName().isNotEmpty() ? w.adopted.target->getName() : juce::String ("a component");
            if (w.swapped == nullptr)
                lines.add ("the OpenGL context of " + name + " painted no frame");
            else if (! w.swapped->load())
                lines.add ("the OpenGL context of " + name + " did not swap its painted frame");
        }

        return lines.joinIntoString ("; ");
    }
}
