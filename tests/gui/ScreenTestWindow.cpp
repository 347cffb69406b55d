#include "tests/gui/ScreenTestWindow.h"

#include "tests/gui/JuceXConnection.h"
#include "tests/gui/OpenGLFrames.h"
#include "tests/support/X11Probe.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <set>

namespace mivutest
{
    namespace
    {
        std::set<ScreenTestWindow*>& openWindows()
        {
            static std::set<ScreenTestWindow*> windows;
            return windows;
        }

        void nudgeAll()
        {
            for (auto* window : openWindows())
                if (auto native = window->nativeWindow())
                    x11probe::nudge (native);
        }

        juce::String currentTestName()
        {
            if (auto* info = testing::UnitTest::GetInstance()->current_test_info())
                return juce::String (info->test_suite_name()) + "." + info->name();

            return "outside-a-test";
        }
    }

    bool pumpUntilWithX (const std::function<bool()>& condition, int timeoutMs, const char* file, int line)
    {
        return pumpUntil ([&]
        {
            nudgeAll();
            return condition();
        }, timeoutMs, file, line);
    }

    bool pumpUntilOrForWithX (const std::function<bool()>& condition, int milliseconds)
    {
        return pumpUntilOrFor ([&]
        {
            nudgeAll();
            return condition();
        }, milliseconds);
    }

    void pumpForWithX (int milliseconds)
    {
        pumpUntilOrForWithX ([] { return false; }, milliseconds);
    }

    struct ScreenTestWindow::Host : public juce::Component
    {
        Host (juce::Colour b) : background (b) { setOpaque (true); }

        void paint (juce::Graphics& g) override { g.fillAll (background); }
        void paintOverChildren (juce::Graphics&) override { ++paints; }
        void resized() override
        {
            if (auto* content = getChildComponent (0))
                content->setBounds (getLocalBounds());
        }

        juce::Colour background;
        int paints = 0;
        OpenGLFrames glFrames;
    };

    ScreenTestWindow::ScreenTestWindow (juce::Component& content, int width, int height, juce::Colour background)
        : host (std::make_unique<Host> (background))
    {
        openWindows().insert (this);
        host->addAndMakeVisible (content);
        host->setBounds (60, 60, width, height);
        host->addToDesktop (0);
        host->setVisible (true);
        host->toFront (true);
        host->glFrames.adopt (*host);
    }

    ScreenTestWindow::~ScreenTestWindow()
    {
        if (testing::Test::HasFailure())
        {
            if (! last.isValid())
                last = capture();

            const auto file = keepScreenshot ("failed");
            std::printf ("screenshot of the failed screen: %s\n", file.getFullPathName().toRawUTF8());
        }

        openWindows().erase (this);

        // The server may not have reached the last nudges yet; on a busy
        // server it could destroy the window first and fail them.
        x11probe::sync();

        // The content belongs to the test; it leaves the window untouched.
        while (host->getNumChildComponents() > 0)
            host->removeChildComponent (0);

        host->removeFromDesktop();
        host.reset();
    }

    unsigned long ScreenTestWindow::nativeWindow() const
    {
        auto* peer = host->getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    juce::Component& ScreenTestWindow::getHost() { return *host; }

    bool ScreenTestWindow::waitUntilShown (int timeoutMs)
    {
        return pumpUntilWithX ([this]
        {
            const auto native = nativeWindow();
            return native != 0 && x11probe::isViewable (native) && host->paints > 0;
        }, timeoutMs);
    }

    juce::Image readBackWindow (unsigned long nativeWindow, int width, int height)
    {
        const auto shot = x11probe::capture (nativeWindow, 0, 0, width, height);
        if (shot.width == 0 || shot.height == 0)
            return {};

        juce::Image image (juce::Image::ARGB, shot.width, shot.height, false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                data.setPixelColour (x, y, juce::Colour ((juce::uint32) shot.pixels[(size_t) (y * shot.width + x)]));

        return image;
    }

    juce::Image ScreenTestWindow::capture()
    {
        auto image = readBackWindow (nativeWindow(), host->getWidth(), host->getHeight());
        if (! image.isValid())
            return {};

        last = image;
        return image;
    }

    bool ScreenTestWindow::waitForLastFrame (int timeoutMs)
    {
        // What messages posted so far change (an async update) counts too.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        if (! pumpUntilOrForWithX ([&] { return *delivered; }, hangGuardMs (timeoutMs)))
        {
            ADD_FAILURE() << "hang guard: the message loop did not reach a posted message in " << hangGuardMs (timeoutMs) << " ms";
            return false;
        }

        // The host's own paint goes to the peer in software; an OpenGL
        // context inside paints on its own thread, in a frame of its own.
        host->glFrames.adopt (*host);
        const int paintsBefore = host->paints;
        host->repaint();
        host->glFrames.start();

        if (! pumpUntilOrForWithX ([&] { return host->paints > paintsBefore && host->glFrames.framesSwapped(); },
                                   hangGuardMs (timeoutMs)))
        {
            ADD_FAILURE() << "hang guard: no frame of the window's tree in " << hangGuardMs (timeoutMs) << " ms ("
                          << (host->paints > paintsBefore ? juce::String() : juce::String ("the window did not paint; "))
                          << host->glFrames.describeWaits() << ")";
            return false;
        }

        // The paint's blit and the swap are requests on JUCE's connection;
        // the server has carried them out once a round trip on it is over.
        syncJuceConnection();
        return true;
    }

    juce::Image ScreenTestWindow::captureSettled (int timeoutMs)
    {
        if (! waitUntilShown (timeoutMs))
        {
            ADD_FAILURE() << "hang guard: the window was not shown in " << hangGuardMs (timeoutMs) << " ms";
            return {};
        }

        if (! waitForLastFrame (timeoutMs))
            return {};

        return capture();
    }

    bool ScreenTestWindow::waitForPixels (const std::function<bool (const juce::Image&)>& condition, int timeoutMs,
                                          const char* file, int line)
    {
        if (! waitUntilShown (timeoutMs))
            return false;

        return pumpUntilWithX ([&]
        {
            const auto image = capture();
            return image.isValid() && condition (image);
        }, timeoutMs, file, line);
    }

    juce::Point<int> ScreenTestWindow::toScreen (juce::Point<int> contentPoint) const
    {
        int x = 0, y = 0;
        x11probe::rootPosition (nativeWindow(), x, y);
        return { x + contentPoint.x, y + contentPoint.y };
    }

    juce::File ScreenTestWindow::screenshotFolder()
    {
        const auto configured = juce::SystemStats::getEnvironmentVariable ("MIVU_SCREENSHOT_DIR", {});
        return configured.isNotEmpty() ? juce::File (configured)
                                       : juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    }

    juce::File ScreenTestWindow::keepScreenshot (const juce::String& label)
    {
        if (! last.isValid())
            capture();

        auto folder = screenshotFolder();
        folder.createDirectory();
        auto file = folder.getChildFile (juce::File::createLegalFileName (currentTestName() + "-" + label + ".png"));
        file.deleteFile();

        if (last.isValid())
        {
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (out.openedOk())
                png.writeImageToStream (last, out);
        }

        return file;
    }
}
