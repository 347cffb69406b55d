// The real application binary, started as a user starts it, on the test's
// X server with a data folder of its own.

#include "BinaryData.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"
#include "tests/support/X11Probe.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

namespace
{
    const juce::StringArray modeNames { "Drums", "Bass", "Chords", "Lead" };

    // Output of a short command, empty when it failed.
    juce::String commandOutput (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return {};
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (20000);
        return process.getExitCode() == 0 ? output : juce::String();
    }

    bool runCommand (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, juce::ChildProcess::wantStdErr) && process.waitForProcessToFinish (20000)
            && process.getExitCode() == 0;
    }

    // One run of the application, its standard output and error in a file.
    class AppProcess
    {
    public:
        ~AppProcess()
        {
            if (isRunning())
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }

        bool start (const juce::File& configHome, const juce::File& outputFile,
                    std::vector<std::string> command = { MIVU_APPLICATION })
        {
            pid = mivutest::spawnWithConfigHome (std::move (command), configHome, outputFile);
            return pid > 0;
        }

        bool isRunning()
        {
            if (pid <= 0 || exited)
                return false;

            int status = 0;
            if (waitpid (pid, &status, WNOHANG) != pid)
                return true;

            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return false;
        }

        bool waitForExit (int timeoutMs)
        {
            return mivutest::pumpUntil ([this] { return ! isRunning(); }, timeoutMs);
        }

        // The application's visible top-level window, 0 until it is mapped.
        unsigned long findWindow()
        {
            const auto found = commandOutput ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (pid) });
            return (unsigned long) juce::StringArray::fromLines (found.trim())[0].getLargeIntValue();
        }

        unsigned long waitForWindow (int timeoutMs = 60000)
        {
            unsigned long window = 0;
            mivutest::pumpUntil ([&] { return ! isRunning() || (window = findWindow()) != 0; }, timeoutMs);
            return window;
        }

        pid_t pid = -1;
        bool exited = false;
        int exitCode = -1;
    };

    juce::Rectangle<int> windowGeometry (unsigned long window)
    {
        juce::StringPairArray values;
        for (auto& line : juce::StringArray::fromLines (
                 commandOutput ({ "xdotool", "getwindowgeometry", "--shell", juce::String ((juce::int64) window) })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return { values["X"].getIntValue(), values["Y"].getIntValue(),
                 values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
    }

    // The whole screen as the X server has it, through ImageMagick.
    juce::Image screenshot (const juce::File& file)
    {
        file.deleteFile();
        commandOutput ({ "import", "-window", "root", file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    std::unique_ptr<juce::XmlElement> embeddedFactoryFile (const juce::String& path)
    {
        juce::MemoryInputStream input (BinaryData::mivu1_content_2221a27_zip,
                                       (size_t) BinaryData::mivu1_content_2221a27_zipSize, false);
        juce::ZipFile zip (input);
        const int index = zip.getIndexOfFileName (path);
        if (index < 0)
            return {};
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (index));
        return entry != nullptr ? juce::parseXML (entry->readEntireStreamAsString()) : nullptr;
    }

    // Sees a file of one folder closed after it was read and not written.
    class FileReadWatcher
    {
    public:
        explicit FileReadWatcher (const juce::File& folder)
        {
            fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
            if (fd >= 0)
                ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CLOSE_NOWRITE);
        }

        ~FileReadWatcher()
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool wasRead (const juce::String& fileName)
        {
            alignas (inotify_event) char buffer[4096];
            for (ssize_t length; (length = ::read (fd, buffer, sizeof (buffer))) > 0;)
                for (ssize_t offset = 0; offset < length;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                    if (event->len > 0)
                        read.add (juce::String::fromUTF8 (event->name));
                    offset += (ssize_t) (sizeof (inotify_event) + event->len);
                }
            return read.contains (fileName);
        }

        // How many times files of the folder were read so far.
        int readCount()
        {
            wasRead ({});
            return read.size();
        }

    private:
        int fd = -1;
        juce::StringArray read;
    };

    // The top-level windows of the X server, lowest first (xwininfo lists
    // the top one first).
    juce::StringArray stackingOrder()
    {
        juce::StringArray ids;
        for (auto& line : juce::StringArray::fromLines (commandOutput ({ "xwininfo", "-root", "-children" })))
            if (line.trim().startsWith ("0x"))
                ids.insert (0, juce::String (line.trim().upToFirstOccurrenceOf (" ", false, false).getHexValue64()));
        return ids;
    }

    class ApplicationE2E : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            if (! HasFailure())
                configHome.deleteRecursively();
            else
                std::printf ("kept the data folder of the failed test: %s\n", configHome.getFullPathName().toRawUTF8());
        }

        juce::File dataFolder() const { return configHome.getChildFile ("Quorvent").getChildFile ("Mivu"); }
        juce::File settingsFile() const { return dataFolder().getChildFile ("Mivu.properties"); }
        juce::File outputFile() const { return configHome.getChildFile ("output.txt"); }

        std::unique_ptr<AppProcess> launch()
        {
            auto app = std::make_unique<AppProcess>();
            EXPECT_TRUE (app->start (configHome, outputFile()));
            return app;
        }

        // The settings file once it holds the given children.
        std::unique_ptr<juce::XmlElement> waitForSettings (const juce::StringArray& children, int timeoutMs = 60000)
        {
            std::unique_ptr<juce::XmlElement> xml;
            mivutest::pumpUntil ([&]
            {
                xml = juce::parseXML (settingsFile());
                if (xml == nullptr)
                    return false;
                for (auto& name : children)
                    if (xml->getChildByName (name) == nullptr)
                        return false;
                return true;
            }, timeoutMs);
            return xml;
        }

        // Clicks the title bar's close button; the application ends by itself.
        void closeByTitleBar (AppProcess& app, unsigned long window)
        {
            const auto bounds = windowGeometry (window);
            // Inside the 4-pixel border: the first button of the title bar.
            const auto button = bounds.getPosition() + juce::Point<int> (16, 17);
            ASSERT_TRUE (runCommand ({ "xdotool", "mousemove", juce::String (button.x), juce::String (button.y),
                                       "click", "1" }));
            ASSERT_TRUE (waitForExitNudging (app, window, 60000)) << "hang guard: still running a minute after the close button";
            EXPECT_EQ (app.exitCode, 0) << outputFile().loadFileAsString();
        }

        // The application reads X events when its connection becomes readable;
        // one its Xlib took in during a round trip of its own (a buffer swap)
        // waits for the next traffic, which on a desktop never stops coming.
        // The nudges are that traffic.
        static void nudgeFor (unsigned long window, int milliseconds)
        {
            for (int waited = 0; waited < milliseconds; waited += 50)
            {
                x11probe::nudge (window);
                mivutest::pumpFor (50);
            }
        }

        static bool waitForExitNudging (AppProcess& app, unsigned long window, int timeoutMs)
        {
            auto lastNudge = juce::Time::getMillisecondCounter() - 1000;
            return mivutest::pumpUntil ([&]
            {
                if (juce::Time::getMillisecondCounter() - lastNudge >= 100)
                {
                    lastNudge = juce::Time::getMillisecondCounter();
                    x11probe::nudge (window);
                }
                return ! app.isRunning();
            }, timeoutMs);
        }

        // Moves the window as a user does, and waits until the server has it there.
        bool moveWindow (unsigned long window, int x, int y)
        {
            return runCommand ({ "xdotool", "windowmove", juce::String ((juce::int64) window), juce::String (x), juce::String (y) })
                && mivutest::pumpUntil ([&] { return windowGeometry (window).getPosition() == juce::Point<int> (x, y); }, 30000);
        }

        // The window position in the settings file; (-1, -1) without one.
        juce::Point<int> savedWindowPosition() const
        {
            const auto xml = juce::parseXML (settingsFile());
            auto* gui = xml != nullptr ? xml->getChildByName ("GUI") : nullptr;
            return gui != nullptr ? juce::Point<int> (gui->getIntAttribute ("boundsX"), gui->getIntAttribute ("boundsY"))
                                  : juce::Point<int> (-1, -1);
        }

        // A song named otherwise than its file, dropped in as if it had lain
        // elsewhere for a while: read at the next pass, renamed in the tree
        // and saved under its file's name.
        juce::File dropMisnamedSong (const juce::File& songs, juce::XmlElement& song)
        {
            song.setAttribute ("name", "Someone Else");
            song.setAttribute ("readOnly", "0");
            const auto staged = configHome.getChildFile ("Dropped.song");
            EXPECT_TRUE (song.writeTo (staged));
            staged.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
            const auto dropped = songs.getChildFile ("Dropped.song");
            EXPECT_TRUE (staged.moveFileTo (dropped));
            return dropped;
        }

        void writeSettings (const juce::String& xml)
        {
            ASSERT_TRUE (dataFolder().createDirectory().wasOk());
            ASSERT_TRUE (settingsFile().replaceWithText (xml));
        }

        const juce::File configHome { mivutest::makeUniqueTempFolder ("mivu-app-e2e") };
    };
}

TEST_F (ApplicationE2E, FirstStartWritesTheDataFolderAndShowsTheWindow)
{
    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();

    const auto log = dataFolder().getChildFile ("DebugLog").loadFileAsString();
    EXPECT_TRUE (log.startsWith ("\r\n" + juce::String::repeatedString ("*", 58) + "\r\n")) << log.substring (0, 80);
    EXPECT_TRUE (log.contains ("Mivu - v0.15.36"));

    const auto settings = waitForSettings ({ "MivuAppProperties", "GUI" });
    ASSERT_NE (settings, nullptr) << settingsFile().loadFileAsString();
    EXPECT_TRUE (settings->hasTagName ("MivuApp"));

    for (auto& mode : modeNames)
        EXPECT_TRUE (dataFolder().getChildFile ("Presets/" + mode + "/Mivu.mivupreset").existsAsFile()) << mode;
    for (auto* song : { "Mivu Demo.song", "Mivu Night.song" })
        EXPECT_TRUE (dataFolder().getChildFile ("Songs").getChildFile (song).existsAsFile()) << song;

    const auto dfuUtil = dataFolder().getChildFile ("UpdateUtilities/dfu-util/dfu-util");
    EXPECT_TRUE (dfuUtil.isSymbolicLink());
    const auto debianTool = juce::File (commandOutput ({ "sh", "-c", "command -v dfu-util" }).trim());
    EXPECT_EQ (dfuUtil.getLinkedTarget().getFullPathName(), debianTool.getLinkedTarget().getFullPathName());

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return dataFolder().getChildFile ("mivuAnalytics.oal").existsAsFile(); }, 30000));

    // The window as the X server shows it: the dark title bar, and the main
    // component (its header, then the lighter content) below.
    const auto bounds = windowGeometry (window);
    const auto shotFile = mivutest::ScreenTestWindow::screenshotFolder().getChildFile ("application-first-start.png");
    shotFile.getParentDirectory().createDirectory();
    juce::Image shot;
    const juce::Colour titleBar (0xff202020);

    const bool settled = mivutest::pumpUntil ([&]
    {
        shot = screenshot (shotFile);
        if (! shot.isValid())
            return false;
        const auto content = shot.getPixelAt (bounds.getX() + 40, bounds.getY() + 4 + 26 + 53 + 30);
        return near (shot.getPixelAt (bounds.getRight() - 40, bounds.getY() + 10), titleBar, 2)
            && ! near (content, titleBar, 12) && content.getBrightness() > 0.15f;
    }, 30000);

    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (settled) << "screenshot kept as " << shotFile.getFullPathName();
    EXPECT_TRUE (near (shot.getPixelAt (bounds.getX() + 80, bounds.getY() + 20), titleBar, 2));

    // The main component fills the rest of the window with a finished screen.
    std::set<juce::uint32> colours;
    for (int y = bounds.getY() + 4 + 26; y < bounds.getBottom() - 4; y += 7)
        for (int x = bounds.getX() + 4; x < bounds.getRight() - 4; x += 7)
            colours.insert (shot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 50u) << "screenshot kept as " << shotFile.getFullPathName();

    closeByTitleBar (*app, window);
}

TEST_F (ApplicationE2E, AMovedWindowOpensWhereItWasLeft)
{
    {
        auto app = launch();
        const auto window = app->waitForWindow();
        ASSERT_NE (window, 0u) << outputFile().loadFileAsString();
        // Settled once its first settings are saved: the window has taken
        // its place, and a move is the user's.
        ASSERT_NE (waitForSettings ({ "GUI" }), nullptr);

        ASSERT_TRUE (moveWindow (window, 37, 23));
        closeByTitleBar (*app, window);
    }

    const auto settings = juce::parseXML (settingsFile());
    ASSERT_NE (settings, nullptr);
    auto* gui = settings->getChildByName ("GUI");
    ASSERT_NE (gui, nullptr);
    EXPECT_EQ (gui->getIntAttribute ("boundsX"), 37);
    EXPECT_EQ (gui->getIntAttribute ("boundsY"), 23);

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return windowGeometry (window).getPosition() == juce::Point<int> (37, 23); },
                                      30000))
        << windowGeometry (window).toString();
    closeByTitleBar (*app, window);
}

TEST_F (ApplicationE2E, ASecondStartRestoresAChangedFactoryFileAndLeavesTheUsersOwn)
{
    {
        auto app = launch();
        const auto window = app->waitForWindow();
        ASSERT_NE (window, 0u) << outputFile().loadFileAsString();
        ASSERT_NE (waitForSettings ({ "GUI" }), nullptr);
        closeByTitleBar (*app, window);
    }

    const auto factoryPath = juce::String ("Presets/Bass/Mivu.mivupreset");
    const auto factoryFile = dataFolder().getChildFile (factoryPath);
    auto edited = juce::parseXML (factoryFile);
    ASSERT_NE (edited, nullptr);
    edited->setAttribute ("description", "my own take");
    ASSERT_TRUE (edited->writeTo (factoryFile));

    const auto userFile = dataFolder().getChildFile ("Presets/Bass/My Bass.mivupreset");
    ASSERT_TRUE (dataFolder().getChildFile ("Presets/Bass/Round Sub.mivupreset").copyFileTo (userFile));
    const auto userSong = dataFolder().getChildFile ("Songs/My Song.song");
    ASSERT_TRUE (dataFolder().getChildFile ("Songs/Mivu Night.song").copyFileTo (userSong));

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();

    const auto factory = embeddedFactoryFile (factoryPath);
    ASSERT_NE (factory, nullptr);
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        auto onDisk = juce::parseXML (factoryFile);
        return onDisk != nullptr && onDisk->isEquivalentTo (factory.get(), true);
    }, 30000)) << factoryFile.loadFileAsString();

    EXPECT_TRUE (userFile.existsAsFile());
    EXPECT_TRUE (userSong.existsAsFile());
    // The edit lives on beside it.
    const auto kept = dataFolder().getChildFile ("Presets/Bass/Mivu (1).mivupreset");
    EXPECT_TRUE (kept.loadFileAsString().contains ("my own take")) << kept.getFullPathName();

    closeByTitleBar (*app, window);
    EXPECT_TRUE (userFile.existsAsFile());
    EXPECT_TRUE (userSong.existsAsFile());
}

TEST_F (ApplicationE2E, ToolPathsInTheSettingsAreLinkedInAndARunWithoutAnUpdateKeepsTheFirmwareLog)
{
    const auto tools = configHome.getChildFile ("my tools");
    ASSERT_TRUE (tools.createDirectory());
    struct Tool { const char* setting; const char* file; const char* linkedAs; };
    const Tool toolList[] = {
        { "dfuUtilPath", "dfu-util", "UpdateUtilities/dfu-util/dfu-util" },
        { "capsenseToolPath", "capsense host", "UpdateUtilities/capsense/mivu_capsense_bootloader" },
        { "esp32ToolPath", "esp32 programmer", "UpdateUtilities/quorvent_esp32_programmer/quorvent_esp32_programmer" },
    };
    juce::String attributes;
    for (const auto& tool : toolList)
    {
        const auto file = tools.getChildFile (tool.file);
        ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\nexit 0\n"));
        ASSERT_TRUE (file.setExecutePermission (true));
        attributes << " " << tool.setting << "=\"" << file.getFullPathName() << "\"";
    }
    writeSettings ("<MivuApp><MivuAppProperties commType=\"SerialCommType\"" + attributes + "/></MivuApp>");

    // The log of an earlier update.
    const auto firmwareLog = dataFolder().getChildFile ("FWUpdateLog.txt");
    const juce::String earlierLog ("1 Feb 2023 3:07:05pm - Upload Successful\r\n");
    ASSERT_TRUE (firmwareLog.replaceWithText (earlierLog));

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();

    for (const auto& tool : toolList)
    {
        SCOPED_TRACE (tool.setting);
        const auto link = dataFolder().getChildFile (tool.linkedAs);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return link.getLinkedTarget() == tools.getChildFile (tool.file); }, 30000))
            << link.getLinkedTarget().getFullPathName();
    }

    closeByTitleBar (*app, window);
    EXPECT_EQ (firmwareLog.loadFileAsString(), earlierLog);
}

TEST_F (ApplicationE2E, ACorruptedSettingsFileIsLoggedAndReplacedByDefaults)
{
    writeSettings ("<MivuApp><GUI boundsX=\"1\"");
    const auto path = settingsFile().getFullPathName();

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();

    const auto log = dataFolder().getChildFile ("DebugLog");
    const auto expectedLine = "File \"" + path + "\" is corrupted and cannot be read!";
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return juce::StringArray::fromLines (log.loadFileAsString()).contains (expectedLine); },
                                      30000))
        << log.loadFileAsString();

    const auto settings = waitForSettings ({ "MivuAppProperties", "GUI" });
    ASSERT_NE (settings, nullptr) << settingsFile().loadFileAsString();
    auto* appSettings = settings->getChildByName ("MivuAppProperties");
    EXPECT_EQ (appSettings->getStringAttribute ("commType"), "SerialCommType");
    EXPECT_EQ (settings->getChildByName ("GUI")->getIntAttribute ("boundsWidth"), windowGeometry (window).getWidth());

    closeByTitleBar (*app, window);
}

TEST_F (ApplicationE2E, ASavedRectangleIsUsedOnlyWithinTheDisplays)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const juce::Rectangle<int> small (800, 600);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> saved;
        bool used;
    };

    const Case cases[] = {
        { "the displays exactly", area, true },
        { "top-left corner", small.withPosition (area.getPosition()), true },
        { "bottom-right corner", small.withPosition (area.getBottomRight() - juce::Point<int> (800, 600)), true },
        { "one pixel left", small.withPosition (area.getPosition() - juce::Point<int> (1, 0)), false },
        { "one pixel below", small.withPosition (area.getBottomRight() - juce::Point<int> (800, 599)), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        configHome.getChildFile ("Quorvent").deleteRecursively();
        writeSettings ("<MivuApp><GUI boundsX=\"" + juce::String (c.saved.getX()) + "\" boundsY=\"" + juce::String (c.saved.getY())
                       + "\" boundsWidth=\"" + juce::String (c.saved.getWidth()) + "\" boundsHeight=\""
                       + juce::String (c.saved.getHeight()) + "\"/></MivuApp>");

        auto app = launch();
        const auto window = app->waitForWindow();
        ASSERT_NE (window, 0u) << outputFile().loadFileAsString();

        // A rectangle outside is replaced by the window centred at its own size.
        const auto fits = [&] (juce::Rectangle<int> got)
        {
            if (c.used)
                return got == c.saved;
            return got.getWidth() == 983 && got.getHeight() == 699
                && std::abs (got.getCentreX() - area.getCentreX()) <= 1 && std::abs (got.getCentreY() - area.getCentreY()) <= 1;
        };

        juce::Rectangle<int> got;
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return fits (got = windowGeometry (window)); }, 30000)) << got.toString();

        const auto settings = waitForSettings ({ "GUI" });
        ASSERT_NE (settings, nullptr);
        closeByTitleBar (*app, window);

        const auto saved = juce::parseXML (settingsFile());
        ASSERT_NE (saved, nullptr);
        auto* gui = saved->getChildByName ("GUI");
        ASSERT_NE (gui, nullptr);
        EXPECT_EQ (juce::Rectangle<int> (gui->getIntAttribute ("boundsX"), gui->getIntAttribute ("boundsY"),
                                         gui->getIntAttribute ("boundsWidth"), gui->getIntAttribute ("boundsHeight")),
                   got);
    }
}

TEST_F (ApplicationE2E, ADataFolderThatCannotBeMadeIsReportedAndClosingTheAlertEndsTheApplication)
{
    // A file where the maker's folder would go.
    ASSERT_TRUE (configHome.getChildFile ("Quorvent").replaceWithText ("in the way"));

    auto app = launch();
    ASSERT_NE (app->waitForWindow(), 0u) << outputFile().loadFileAsString();

    unsigned long alert = 0;
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        const auto found = commandOutput ({ "xdotool", "search", "--onlyvisible", "--name", "Application Startup Error" });
        alert = (unsigned long) juce::StringArray::fromLines (found.trim())[0].getLargeIntValue();
        return alert != 0;
    }, 30000));

    // The main window opened as well: start-up went on behind the alert.
    EXPECT_TRUE (app->isRunning());

    // The alert's one button sits centred near its bottom edge. A click can
    // be taken for the window's activation, so it is given again until the
    // application ends.
    const auto bounds = windowGeometry (alert);
    const auto button = juce::Point<int> (bounds.getCentreX(), bounds.getBottom() - 40);
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        runCommand ({ "xdotool", "windowraise", juce::String ((juce::int64) alert) });
        runCommand ({ "xdotool", "mousemove", juce::String (button.x), juce::String (button.y) });
        runCommand ({ "xdotool", "click", "1" });
        return app->waitForExit (3000);
    }, 60000));
    EXPECT_EQ (app->exitCode, 0);
    EXPECT_TRUE (configHome.getChildFile ("Quorvent").existsAsFile());
}

TEST_F (ApplicationE2E, DeeplyNestedFilesAreSetAsideOrLeftAsTheyAreAndTheApplicationStarts)
{
    // Fifty thousand levels: a parser that recursed on them would overflow
    // the stack of the thread that reads the file.
    const auto deep = [] (const juce::String& root)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + juce::String::repeatedString ("<a>", 50000)
             + juce::String::repeatedString ("</a>", 50000) + "</" + root + ">\n";
    };

    // The libraries leave a file past their limits as it is; the settings
    // file is set aside and written anew.
    enum Outcome { setAside, leftAsItIs, kept };
    struct Written { juce::File file; juce::String text; Outcome outcome; };
    const Written files[] = {
        { dataFolder().getChildFile ("Presets/Bass/Deep.mivupreset"), deep ("PresetEntry"), leftAsItIs },
        { dataFolder().getChildFile ("Songs/Deep.song"), deep ("SongEntry"), leftAsItIs },
        { settingsFile(), deep ("MivuApp"), setAside },
        // The unsent events are not restored from it; the file stays until
        // events are saved over it.
        { dataFolder().getChildFile ("mivuAnalytics.oal"), deep ("events"), kept },
    };

    for (const auto& w : files)
    {
        ASSERT_TRUE (w.file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (w.file.replaceWithData (w.text.toRawUTF8(), w.text.getNumBytesAsUTF8()));
        // Settled long ago, so the libraries take it at their first pass.
        w.file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
    }

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString().getLastCharacters (2000);
    const auto log = dataFolder().getChildFile ("DebugLog");

    for (const auto& w : files)
    {
        SCOPED_TRACE (w.file.getFullPathName().toStdString());
        const auto aside = w.file.getSiblingFile (w.file.getFileName() + ".corrupt");

        if (w.outcome == setAside)
        {
            EXPECT_TRUE (mivutest::pumpUntil ([&] { return aside.existsAsFile(); }, 30000));
            EXPECT_EQ (aside.loadFileAsString(), w.text);
            continue;
        }

        if (w.outcome == leftAsItIs)
            EXPECT_TRUE (mivutest::pumpUntil ([&]
            {
                return log.loadFileAsString().contains ("File \"" + w.file.getFullPathName()
                                                        + "\" is not read: it holds elements nested more than 256 deep");
            }, 30000));

        EXPECT_FALSE (aside.exists());
        EXPECT_EQ (w.file.loadFileAsString(), w.text);
    }

    // Running on: the libraries filled, the settings written anew.
    const auto settings = waitForSettings ({ "MivuAppProperties", "GUI" });
    EXPECT_NE (settings, nullptr) << settingsFile().loadFileAsString().substring (0, 200);
    EXPECT_TRUE (app->isRunning());
    EXPECT_TRUE (dataFolder().getChildFile ("Presets/Bass/Mivu.mivupreset").existsAsFile());

    closeByTitleBar (*app, window);
}

namespace
{
    // The file's bytes, size and time, and whether it takes disk space.
    struct FileLook
    {
        explicit FileLook (const juce::File& file)
        {
            struct stat info;
            if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
            {
                size = (juce::int64) info.st_size;
                blocks = (juce::int64) info.st_blocks;
                modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
            }
            if (size >= 0 && size < (1 << 24))
                file.loadFileAsData (bytes);
        }

        bool operator== (const FileLook& o) const
        {
            return size == o.size && blocks == o.blocks && modifiedNs == o.modifiedNs && bytes == o.bytes;
        }

        juce::int64 size = -1, blocks = -1, modifiedNs = -1;
        juce::MemoryBlock bytes;
    };
}

TEST_F (ApplicationE2E, HostileLibraryFilesAreLeftAsTheyAreWhileTheLibraryWorksAndATermSignalQuitsPromptly)
{
    const auto songs = dataFolder().getChildFile ("Songs");
    const auto bass = dataFolder().getChildFile ("Presets/Bass");
    ASSERT_TRUE (songs.createDirectory().wasOk());
    ASSERT_TRUE (bass.createDirectory().wasOk());

    // As measured: one song of two hundred thousand attributes (3.2 MB).
    std::string many ("<SongEntry name=\"Other\"");
    for (int i = 0; i < 200000; ++i)
        many += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    many += " tempo=\"120.0\"/>";

    std::string wide ("<PresetEntry name=\"Wide\">");
    for (int i = 0; i < 100000; ++i)
        wide += "<ModifierList/>";
    wide += "</PresetEntry>";

    // A song another program wrote, cut inside its last character.
    const std::string cut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SongEntry name=\"Cut\" note=\"clef \xf0\x9d";

    struct Hostile { juce::File file; std::string text; juce::int64 sparseSize; juce::String told; };
    const Hostile hostile[] = {
        { songs.getChildFile ("Other.song"), many, 0, "is not read: it holds more than 1024 attributes in one element" },
        // No disk space used.
        { songs.getChildFile ("Sparse.song"), "<SongEntry name=\"Sparse\"/>", (juce::int64) 4 << 30, "is not read: it is larger than 4 MB" },
        { bass.getChildFile ("Wide.mivupreset"), wide, 0, "is not read: it holds more than 16384 elements" },
        { songs.getChildFile ("Cut.song"), cut, 0, "ends before its document does" },
    };

    std::vector<FileLook> before;
    for (const auto& h : hostile)
    {
        ASSERT_TRUE (h.file.replaceWithData (h.text.data(), h.text.size()));
        if (h.sparseSize > 0)
            ASSERT_EQ (::truncate (h.file.getFullPathName().toRawUTF8(), (off_t) h.sparseSize), 0);
        // Settled long ago: read by the first pass.
        ASSERT_TRUE (h.file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
        before.emplace_back (h.file);
    }

    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString().getLastCharacters (2000);
    const auto log = dataFolder().getChildFile ("DebugLog");

    for (const auto& h : hostile)
    {
        SCOPED_TRACE (h.file.getFileName());
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            return log.loadFileAsString().contains ("File \"" + h.file.getFullPathName() + "\" " + h.told);
        }, 60000)) << log.loadFileAsString().getLastCharacters (3000);
    }

    // The library works on beside them: a song dropped in under a name not
    // its own is read and saved under its file's name.
    auto song = embeddedFactoryFile ("Songs/Mivu Night.song");
    ASSERT_NE (song, nullptr);
    const auto dropped = dropMisnamedSong (songs, *song);
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        const auto saved = juce::parseXML (dropped);
        return saved != nullptr && saved->getStringAttribute ("name") == "Dropped";
    }, 60000)) << dropped.loadFileAsString().substring (0, 200);

    // Before, the reading held the quit until a thread was killed by force;
    // how long the quit takes is the start benchmark's to judge.
    ASSERT_EQ (::kill (app->pid, SIGTERM), 0);
    ASSERT_TRUE (app->waitForExit (60000)) << "hang guard: still running a minute after SIGTERM";
    EXPECT_EQ (app->exitCode, 0) << outputFile().loadFileAsString().getLastCharacters (2000);
    EXPECT_FALSE (outputFile().loadFileAsString().contains ("killing thread by force"));

    // Each told once, and left as it was.
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    for (size_t i = 0; i < std::size (hostile); ++i)
    {
        const auto& h = hostile[i];
        SCOPED_TRACE (h.file.getFileName());
        int told = 0;
        for (const auto& line : lines)
            told += line.contains (h.file.getFullPathName()) ? 1 : 0;
        EXPECT_EQ (told, 1);
        EXPECT_TRUE (FileLook (h.file) == before[i]);
        EXPECT_FALSE (h.file.getSiblingFile (h.file.getFileName() + ".corrupt").exists());
    }
}

TEST_F (ApplicationE2E, ATermSignalQuitsAsTheCloseButtonDoesAndKeepsTheLastChanges)
{
    auto app = launch();
    const auto window = app->waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();
    ASSERT_NE (waitForSettings ({ "GUI" }), nullptr);

    // Settled: a first move reaches the settings file the ordinary way.
    ASSERT_TRUE (moveWindow (window, 60, 40));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return savedWindowPosition() == juce::Point<int> (60, 40); }, 30000));

    // A song whose name is not its file's: the application renames it in
    // the tree and saves it at its next pass, a second later.
    const auto songs = dataFolder().getChildFile ("Songs");
    FileReadWatcher reads (songs);
    auto song = juce::parseXML (songs.getChildFile ("Mivu Night.song"));
    ASSERT_NE (song, nullptr);
    const auto dropped = dropMisnamedSong (songs, *song);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return reads.wasRead ("Dropped.song"); }, 30000));

    // And a window moved: saved after a quiet second, unless the quit
    // writes it first.
    ASSERT_TRUE (moveWindow (window, 41, 29));

    // The application hears of the move a moment after the server has it.
    // The settings writer would wait a quiet second more: the file that
    // holds the move is written by the quit.
    FileWriteWatcher settingsWrites (dataFolder());
    nudgeFor (window, 300);
    ASSERT_EQ (::kill (app->pid, SIGTERM), 0);
    const auto sent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (app->waitForExit (60000)) << "hang guard: still running a minute after SIGTERM";
    EXPECT_EQ (app->exitCode, 0) << outputFile().loadFileAsString().getLastCharacters (2000);
    const auto settingsWritten = settingsWrites.writesOf (settingsFile().getFileName());
    ASSERT_FALSE (settingsWritten.empty());
    EXPECT_GT (settingsWritten.back(), sent);

    EXPECT_EQ (savedWindowPosition(), juce::Point<int> (41, 29));

    const auto saved = juce::parseXML (dropped);
    ASSERT_NE (saved, nullptr) << dropped.loadFileAsString().substring (0, 200);
    EXPECT_EQ (saved->getStringAttribute ("name"), "Dropped");

    // The analytics went through their ordinary shut-down: the last batch
    // taken, what was left saved (nothing, or an events document).
    const auto analytics = dataFolder().getChildFile ("mivuAnalytics.oal");
    ASSERT_TRUE (analytics.existsAsFile());
    if (analytics.getSize() > 0)
        EXPECT_EQ (juce::parseXML (analytics)->getTagName(), "events") << analytics.loadFileAsString();

    const auto log = dataFolder().getChildFile ("DebugLog").loadFileAsString();
    EXPECT_TRUE (log.contains ("Quit asked for by the system, without prompts"));
}

TEST_F (ApplicationE2E, ATermSignalEndsTheApplicationAtOnceWhileTheFirmwareFeedTrickles)
{
    // 200 bytes every half second without a length: the feed's size limit
    // is hours away, and no pause is long enough to be a stall.
    mivutest::LocalHttpServer server;
    const juce::String feedPath ("/firmware/appcast_fw.xml");
    const juce::String filler = juce::String ("<!-- slow -->").paddedRight ('x', 200);
    auto trickle = mivutest::LocalHttpServer::Response::text (200, filler, "application/xml");
    trickle.framing = mivutest::LocalHttpServer::BodyFraming::closeDelimited;
    trickle.endless = true;
    trickle.trickleBytes = 200;
    trickle.trickleIntervalMs = 500;
    server.setRoute (feedPath, trickle);
    writeSettings ("<MivuApp><MivuAppProperties commType=\"SerialCommType\" cloudHostUrl=\"" + server.getBaseUrl()
                   + "\"/></MivuApp>");

    auto app = launch();
    ASSERT_NE (app->waitForWindow(), 0u) << outputFile().loadFileAsString();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return server.countRequestsFor (feedPath) == 1
                                                   && server.getBodyBytesSent() >= 600; }, 30000));

    // Before the reads had an end this run never ended.
    ASSERT_EQ (::kill (app->pid, SIGTERM), 0);
    ASSERT_TRUE (app->waitForExit (60000)) << "hang guard: still running a minute after SIGTERM";
    EXPECT_EQ (app->exitCode, 0) << outputFile().loadFileAsString().getLastCharacters (2000);
    EXPECT_FALSE (outputFile().loadFileAsString().contains ("killing thread by force"));
}

TEST_F (ApplicationE2E, ATermSignalDuringTheFillOfALargeLibraryEndsItAtOnceAndLeavesEveryFileAsItWas)
{
    // 2000 songs, each named inside as its file is, written long ago: the
    // application reads them and has no reason to write any.
    const auto songs = dataFolder().getChildFile ("Songs");
    ASSERT_TRUE (songs.createDirectory().wasOk());
    auto factorySong = embeddedFactoryFile ("Songs/Mivu Demo.song");
    ASSERT_NE (factorySong, nullptr);
    factorySong->setAttribute ("readOnly", "0");

    constexpr int songCount = 2000;
    std::map<juce::String, juce::MemoryBlock> before;
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    for (int i = 0; i < songCount; ++i)
    {
        const auto name = "Song " + juce::String (i).paddedLeft ('0', 4);
        factorySong->setAttribute ("name", name);
        const auto file = songs.getChildFile (name + ".song");
        ASSERT_TRUE (factorySong->writeTo (file));
        ASSERT_TRUE (file.setLastModificationTime (longAgo));
        ASSERT_TRUE (file.loadFileAsData (before[file.getFileName()]));
    }

    FileReadWatcher reads (songs);
    auto app = launch();
    ASSERT_NE (app->waitForWindow(), 0u) << outputFile().loadFileAsString();

    // In the middle of the fill.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return reads.readCount() >= 100; }, 60000)) << "the fill did not start";
    const auto readAtQuit = reads.readCount();
    ASSERT_EQ (::kill (app->pid, SIGTERM), 0);
    const auto sent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (app->waitForExit (60000)) << "hang guard: still running a minute after SIGTERM";
    const auto quitMs = juce::Time::getMillisecondCounterHiRes() - sent;
    EXPECT_EQ (app->exitCode, 0) << outputFile().loadFileAsString().getLastCharacters (2000);

    // How long it took is the start benchmark's to judge (about half a
    // second here); that the scan stopped at the quit shows in the count.
    std::printf ("SIGTERM to exit during the fill, %d of %d songs read: %.0f ms\n", readAtQuit, songCount, quitMs);

    EXPECT_LT (reads.readCount(), songCount) << "the fill ended before the quit; nothing was cut short";

    for (const auto& [name, bytes] : before)
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (songs.getChildFile (name).loadFileAsData (now)) << name;
        EXPECT_TRUE (now == bytes) << name << " changed";
    }

    juce::StringArray leftOver;
    for (const auto& entry : juce::RangedDirectoryIterator (songs, false, "*", juce::File::findFiles))
        if (before.count (entry.getFile().getFileName()) == 0 && ! entry.getFile().getFileName().startsWith ("Mivu "))
            leftOver.add (entry.getFile().getFileName());
    EXPECT_TRUE (leftOver.isEmpty()) << leftOver.joinIntoString (", ");
}

namespace
{
    // The application in a mount namespace of its own, whose /dev holds the
    // machine's devices and one serial port, ttyACM0, leading to the peer:
    // the application finds no other port, and no other program on the
    // machine finds this one. Needs the right to make mount namespaces;
    // available() says whether this process has it.
    struct PrivatePort
    {
        PrivatePort (const juce::File& folder, const juce::String& peerPath) : folder (folder), peerPath (peerPath)
        {
            script = folder.getChildFile ("private-dev.sh");
            script.replaceWithText ("set -e\n"
                                    "real=\"$1\"; port=\"$2\"; shift 2\n"
                                    "mount --make-rprivate /\n"
                                    "mount --rbind /dev \"$real\"\n"
                                    "mount -t tmpfs tmpfs /dev\n"
                                    "for e in \"$real\"/*; do\n"
                                    "  n=${e##*/}\n"
                                    "  case \"$n\" in ttyACM*) ;; *) ln -s \"$e\" \"/dev/$n\" ;; esac\n"
                                    "done\n"
                                    "ln -s \"$port\" /dev/ttyACM0\n"
                                    "exec \"$@\"\n",
                                    false, false, "\n");
            folder.getChildFile ("real-dev").createDirectory();
        }

        static bool available()
        {
            juce::ChildProcess probe;
            return probe.start (juce::StringArray { "unshare", "-m", "true" }) && probe.waitForProcessToFinish (10000)
                && probe.getExitCode() == 0;
        }

        std::vector<std::string> command() const
        {
            return { "unshare", "-m", "sh", script.getFullPathName().toStdString(),
                     folder.getChildFile ("real-dev").getFullPathName().toStdString(), peerPath.toStdString(), MIVU_APPLICATION };
        }

        // The same namespace as a running process.
        static std::vector<std::string> commandBeside (pid_t running)
        {
            return { "nsenter", "-t", std::to_string (running), "-m", "--", MIVU_APPLICATION };
        }

        juce::File folder, script;
        juce::String peerPath;
    };
}

TEST_F (ApplicationE2E, ASecondStartOnTheSameDataFolderEndsAndBringsTheFirstForward)
{
    // The first start talks to a device; the second would find its port.
    mivutest::DevicePeer peer;
    mivutest::DevicePeerDeviceState deviceState;
    deviceState.attach (peer);
    const bool withDevice = PrivatePort::available();
    const PrivatePort port (configHome, peer.getPath());
    if (! withDevice)
        std::printf ("no mount namespaces here: the second start is tried without the device\n");

    AppProcess first;
    ASSERT_TRUE (withDevice ? first.start (configHome, outputFile(), port.command()) : first.start (configHome, outputFile()));
    const auto window = first.waitForWindow();
    ASSERT_NE (window, 0u) << outputFile().loadFileAsString();
    ASSERT_NE (waitForSettings ({ "GUI" }), nullptr);

    if (withDevice)
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return peer.getReceivedCount() > 20; }, 30000))
            << "the device was not polled; received " << peer.getReceivedCount() << "\n" << outputFile().loadFileAsString();

    // A window of the test's own over the application's.
    juce::DocumentWindow cover ("cover", juce::Colours::darkred, 0);
    cover.setUsingNativeTitleBar (false);
    cover.setTitleBarHeight (0);
    cover.setBounds (windowGeometry (window));
    cover.setVisible (true);
    const auto coverId = juce::String ((juce::int64) (juce::pointer_sized_int) cover.getWindowHandle());
    const auto appId = juce::String ((juce::int64) window);
    const auto isAbove = [] (const juce::String& upper, const juce::String& lower)
    {
        const auto order = stackingOrder();
        return order.indexOf (lower) >= 0 && order.indexOf (upper) > order.indexOf (lower);
    };
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return isAbove (coverId, appId); }, 10000)) << stackingOrder().joinIntoString (" ");

    const auto logFile = dataFolder().getChildFile ("DebugLog");
    const auto logBefore = logFile.loadFileAsString().length();
    const auto secondOutput = configHome.getChildFile ("second.txt");
    AppProcess second;
    ASSERT_TRUE (withDevice ? second.start (configHome, secondOutput, PrivatePort::commandBeside (first.pid))
                            : second.start (configHome, secondOutput));
    ASSERT_TRUE (second.waitForExit (60000)) << "hang guard: the second start is still running after a minute";
    EXPECT_EQ (second.exitCode, 0);
    EXPECT_TRUE (secondOutput.loadFileAsString().contains ("Mivu is already running on \"" + dataFolder().getFullPathName() + "\""))
        << secondOutput.loadFileAsString();

    // The first window came forward, over the cover.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return isAbove (appId, coverId); }, 10000)) << stackingOrder().joinIntoString (" ");

    // The first start still talks to the device, and alone.
    if (withDevice)
    {
        const auto before = peer.getReceivedCount();
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return peer.getReceivedCount() > before + 20; }, 10000));
    }

    EXPECT_TRUE (first.isRunning());

    // With a device connected the close button may have questions (its
    // song, its firmware); the session's end has none.
    if (withDevice)
    {
        ASSERT_EQ (::kill (first.pid, SIGTERM), 0);
        ASSERT_TRUE (first.waitForExit (60000)) << "hang guard: still running a minute after SIGTERM";
        EXPECT_EQ (first.exitCode, 0);
    }
    else
    {
        closeByTitleBar (first, window);
    }

    // One log with one start in it; nothing the second start did in it,
    // and no answer split between two readers.
    const auto log = logFile.loadFileAsString();
    EXPECT_EQ (log.indexOf ("Log started"), log.lastIndexOf ("Log started"));
    const auto afterSecond = log.substring (logBefore);
    EXPECT_TRUE (afterSecond.contains ("Another start on this data folder: showing the window"));
    EXPECT_FALSE (afterSecond.contains ("no active send event")) << afterSecond.getLastCharacters (3000);
}
