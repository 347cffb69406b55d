#pragma once

#include "gui/tutorials/TutorialComponent.h"
#include "platform/CloudHost.h"
#include "tests/gui/VideoPlayerFixture.h"

#include <memory>

namespace mivutest
{
    // The video fixture's server as the cloud host, with the tutorial index
    // served at the overlay's address.
    class TutorialsFixture : public VideoPlayerFixture
    {
    public:
        inline static const juce::String indexRoute { "/tutorials/Tutorials.otix" };

        // An index of `count` tutorials playing the fixture's video, with
        // the fixture's poster, or the poster path given.
        juce::String makeIndex (int count, const juce::String& posterPath = "/poster.png") const
        {
            juce::XmlElement root ("Tutorials");
            for (int i = 0; i < count; ++i)
            {
                auto* entry = root.createNewChildElement ("Tutorial");
                entry->setAttribute ("Name", "Lesson " + juce::String (i));
                entry->setAttribute ("URLMp4", server.urlFor ("/red.mp4"));
                entry->setAttribute ("PreviewImgURL", server.urlFor (posterPath));
            }
            return root.toString();
        }

        void serveIndex (const juce::String& xml)
        {
            server.setRoute (indexRoute, LocalHttpServer::Response::text (200, xml, "application/xml"));
        }

        std::unique_ptr<TutorialComponent> makeOverlay (int width = 960, int height = 612)
        {
            auto overlay = std::make_unique<TutorialComponent> (trees.runtimeRoot, true, true, VideoRoundCornerInfo {});
            overlay->setSize (width, height);
            return overlay;
        }

        static bool built (const TutorialComponent& overlay)
        {
            return overlay.getWaitingAnimation() == nullptr;
        }

        CloudHost::ScopedOverride host { server.getBaseUrl() };
    };
}
