// The application object's quit protocol with a firmware update running: it
// flashes every file in "$MIVU_QUIT_WORK/files" through the touch tool at
// "$MIVU_QUIT_WORK/tool/mivu_capsense_bootloader" on a fake connected
// device, asks to quit once the tool has started, and prints when it asked
// (and what it got) and when its shut-down came, in wall-clock milliseconds.
// With MIVU_QUIT_BY_SIGNAL set it asks by SIGTERM instead.
#include "app/QuorventApplication.h"
#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "firmware/FirmwareUpdaterService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
    class FirmwareQuitApplication : public QuorventApplication
    {
    public:
        FirmwareQuitApplication() : QuorventApplication ("MivuApp") {}

        void appInit (const juce::String&) override
        {
            const juce::File work (juce::String (std::getenv ("MIVU_QUIT_WORK")));
            tool = work.getChildFile ("tool/mivu_capsense_bootloader");
            const auto runtimeRoot = runtimeProperties.getValueTree();

            // A connected device whose link closes while a serial tool runs.
            device.init (runtimeRoot, true);
            deviceRuntime.init (runtimeRoot, true);
            device.onStartDeviceDetection = [this] { setConnectionStatus (MivuProperties::connected); };
            deviceRuntime.onFirmwareUploadRunningChange = [this] (bool running)
            {
                setConnectionStatus (running ? MivuProperties::disconnected : MivuProperties::connected);
            };
            device.startListening();
            deviceRuntime.startListening();
            setConnectionStatus (MivuProperties::connected);

            auto& service = FirmwareUpdaterService::getInstance (appDirectory, rootTree, runtimeRoot);
            service.setUtilityPath (FirmwareUpdaterService::capsense, tool);

            auto files = work.getChildFile ("files").findChildFiles (juce::File::findFiles, false);
            std::sort (files.begin(), files.end());
            // The trees attach on the message thread: the request follows.
            juce::MessageManager::callAsync ([files] { FirmwareUpdaterService::getInstance().updateFromFiles (files, "/dev/ttyACM0"); });

            poll.startTimer (20);
        }

        void shutdown() override
        {
            poll.stopTimer();
            FirmwareUpdaterService::resetInstance();
            std::printf ("shutdown %lld\n", (long long) juce::Time::currentTimeMillis());
            std::fflush (stdout);
            QuorventApplication::shutdown();
        }

    private:
        void askToQuitOnceFlashing()
        {
            if (! tool.getSiblingFile ("starts.log").existsAsFile())
                return;

            poll.stopTimer();
            const auto asked = juce::Time::currentTimeMillis();

            // As the desktop asks at the session's end, or as the close button does.
            if (std::getenv ("MIVU_QUIT_BY_SIGNAL") != nullptr)
            {
                ::kill (::getpid(), SIGTERM);
                std::printf ("quit asked %lld answer -1\n", (long long) asked);
            }
            else
            {
                systemRequestedQuit();
                std::printf ("quit asked %lld answer %d\n", (long long) asked, getQuitState());
            }
            std::fflush (stdout);
        }

        void setConnectionStatus (int status)
        {
            device.setValue<int> (status, MivuProperties::ConnectionStatusPropertyId, false);
        }

        struct Poll : juce::Timer
        {
            explicit Poll (FirmwareQuitApplication& a) : app (a) {}
            void timerCallback() override { app.askToQuitOnceFlashing(); }
            FirmwareQuitApplication& app;
        } poll { *this };

        juce::File tool;
        MivuProperties device;
        MivuRuntimeProperties deviceRuntime;
    };

    juce::JUCEApplicationBase* createApplication() { return new FirmwareQuitApplication(); }
}

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
