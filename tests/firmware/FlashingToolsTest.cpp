#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/DfuUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareUpdaterService.h"
#include "platform/CloudHost.h"
#include "tests/firmware/FirmwareFixtures.h"
#include "tests/firmware/StandInDfuTool.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

using namespace firmwaretest;
using mivutest::LocalHttpServer;
using mivutest::StandInFlashTool;

namespace
{
    struct Recorded
    {
        void attach (FirmwareUpdaterUtility& utility)
        {
            utility.onError = [this] (const juce::String& text) { errors.add (text); };
            utility.onLog = [this] (const juce::String& text) { logs.add (text); };
        }

        juce::StringArray errors, logs;
    };

    struct FileState
    {
        ino_t inode = 0;
        juce::int64 modifiedNs = 0;
        mode_t mode = 0;
        bool operator== (const FileState& other) const
        {
            return inode == other.inode && modifiedNs == other.modifiedNs && mode == other.mode;
        }
    };

    FileState stateOf (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return {};
        return { info.st_ino, (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec, info.st_mode };
    }

    // The touch controller's tool archive on a local cloud host.
    struct ToolHost
    {
        ToolHost()
        {
            FirmwareUpdaterService::resetInstance();
            archive = zipOf ({ { "mivu_capsense_bootloader", textBlock ("#!/bin/sh\necho new tool\n") },
                               { "libcybootloader", textBlock ("library") },
                               { "README.txt", textBlock ("read me") },
                               { "support/data.bin", textBlock ("data") } });
            server.setRoute (archivePath(), LocalHttpServer::Response::bytes (archive.getData(), archive.getSize(),
                                                                            "application/zip"));
        }

        ~ToolHost() { FirmwareUpdaterService::resetInstance(); }

        static juce::String archivePath() { return "/mivu/UpdateUtilities/" + FlashingToolArchives::capsense; }

        // A driver as the service builds it, its digest from the feed.
        std::unique_ptr<CapsenseUpdaterUtility> driver (const juce::String& digest)
        {
            auto utility = std::make_unique<CapsenseUpdaterUtility>();
            utility->expectedArchiveSha256 = digest;
            recorded.attach (*utility);
            return utility;
        }

        juce::File toolFolder() const { return utilities.getChildFile ("capsense"); }
        juce::File executable() const { return utilities.getChildFile ("capsense/mivu_capsense_bootloader"); }

        // A working tool already unpacked by an earlier run.
        void installOldTool()
        {
            executable().getParentDirectory().createDirectory();
            executable().replaceWithText ("#!/bin/sh\necho old tool\n", false, false, "\n");
            executable().setExecutePermission (true);
        }

        LocalHttpServer server;
        CloudHost::ScopedOverride host { server.urlFor ("/mivu") };
        TempFolder data { "mivu-tools" };
        juce::File utilities { data / "UpdateUtilities" };
        juce::MemoryBlock archive;
        RecordedSleeps sleeps;
        Recorded recorded;
    };
}

TEST (FlashingToolFetch, ArchiveWithTheFeedsDigestIsInstalledAndMadeExecutable)
{
    ToolHost host;
    auto utility = host.driver (sha256Of (host.archive));

    const auto executable = utility->getUpdater (host.utilities);
    EXPECT_EQ (executable, host.executable());
    EXPECT_TRUE (utility->updaterAvailable);
    EXPECT_TRUE (host.recorded.errors.isEmpty()) << host.recorded.errors.joinIntoString ("\n");
    EXPECT_EQ (host.recorded.logs, juce::StringArray { "Downloading Updater Util - Capsense Bootloader" });
    EXPECT_EQ (executable.loadFileAsString(), "#!/bin/sh\necho new tool\n");

    // Extension-less files at the top get execute bits, the rest keep theirs.
    EXPECT_EQ (stateOf (executable).mode & 0111, 0111u);
    EXPECT_EQ (stateOf (host.utilities.getChildFile ("capsense/libcybootloader")).mode & 0111, 0111u);
    EXPECT_EQ (stateOf (host.utilities.getChildFile ("capsense/README.txt")).mode & 0111, 0u);
    EXPECT_TRUE ((host.utilities.getChildFile ("capsense/support/data.bin")).existsAsFile());

    // A conditional request dated from the missing folder, then the download;
    // nothing is left beside the tool folder.
    const auto requests = host.server.getRequestsFor (ToolHost::archivePath());
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].header ("If-Modified-Since"), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ (requests[1].header ("If-Modified-Since"), "");
    EXPECT_EQ (host.utilities.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_EQ (host.sleeps.get(), std::vector<int> { 2000 });
}

TEST (FlashingToolFetch, TheConditionalRequestCarriesTheFoldersTimeAsAnHttpDate)
{
    ToolHost host;
    host.installOldTool();
    ASSERT_TRUE (host.toolFolder().setLastModificationTime (juce::Time (2023, 1, 7, 15, 4, 5)));  // 7 Feb 2023, local

    auto utility = host.driver ("0000");
    utility->getUpdater (host.utilities);

    const auto requests = host.server.getRequestsFor (ToolHost::archivePath());
    ASSERT_FALSE (requests.empty());
    const auto header = requests[0].header ("If-Modified-Since");
    EXPECT_EQ (header, FirmwareUpdaterUtility::httpDate (host.toolFolder().getLastModificationTime()));
    EXPECT_TRUE (header.endsWith (" GMT")) << header;
    EXPECT_TRUE (header.startsWith ("Tue, 07 Feb 2023 ")) << header;

    const struct
    {
        juce::int64 ms;
        const char* text;
    } dates[] = {
        { 0, "Thu, 01 Jan 1970 00:00:00 GMT" },
        { 1675782245000, "Tue, 07 Feb 2023 15:04:05 GMT" },
        { 951825600000, "Tue, 29 Feb 2000 12:00:00 GMT" },
    };
    for (const auto& d : dates)
        EXPECT_EQ (FirmwareUpdaterUtility::httpDate (juce::Time (d.ms)), d.text);
}

TEST (FlashingToolFetch, AnyFailureLeavesTheWorkingToolAsItWas)
{
    struct Case
    {
        const char* name;
        std::function<void (ToolHost&)> prepare;
        bool withDigest;
        juce::StringArray errors;
    };

    const juce::String unreachable = "Unable to download utility - Capsense Bootloader";
    const juce::String invalid = "Downloaded invalid utility - Capsense Bootloader";

    const Case cases[] = {
        { "host unreachable", [] (ToolHost& h) { h.server.stop(); }, true, { unreachable } },
        { "no host set", {}, true, { unreachable } },
        // Answered, but not with the archive: the tool at hand is used quietly.
        { "404 page", [] (ToolHost& h) { h.server.setRoute (ToolHost::archivePath(), LocalHttpServer::Response::notFoundPage()); }, true, {} },
        { "digest differs", [] (ToolHost& h) {
              h.archive.append ("x", 1);
              h.server.setRoute (ToolHost::archivePath(), LocalHttpServer::Response::bytes (h.archive.getData(), h.archive.getSize() - 1));
          }, true, { invalid } },
        { "six redirects", [] (ToolHost& h) {
              h.server.setRoute ("/real.zip", LocalHttpServer::Response::bytes (h.archive.getData(), h.archive.getSize()));
              h.server.setRedirectChain (ToolHost::archivePath(), 6, "/real.zip");
          }, true, { unreachable } },
        { "no digest in the feed", [] (ToolHost&) {}, false, { unreachable } },
        // The download's body stops half-way, after its headers have come.
        { "cut-off body", [] (ToolHost& h) {
              auto cutOff = LocalHttpServer::Response::bytes (h.archive.getData(), h.archive.getSize());
              cutOff.stallAfterBytes = (int) h.archive.getSize() / 4;
              cutOff.stallMs = 200;
              cutOff.cutOffAfterBytes = (int) h.archive.getSize() / 2;
              h.server.setRoute (ToolHost::archivePath(), [cutOff] (const LocalHttpServer::Request& request)
              {
                  return request.header ("If-Modified-Since").isNotEmpty() ? LocalHttpServer::Response::text (304, {})
                                                                           : cutOff;
              });
          }, true, { invalid } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToolHost host;
        host.installOldTool();
        const auto folderBefore = stateOf (host.toolFolder());
        const auto toolBefore = stateOf (host.executable());
        std::unique_ptr<CloudHost::ScopedOverride> noHost;
        if (c.prepare)
            c.prepare (host);
        else
            noHost = std::make_unique<CloudHost::ScopedOverride> ("");

        auto utility = host.driver (c.withDigest ? sha256Of (host.archive) : juce::String());
        EXPECT_EQ (utility->getUpdater (host.utilities), host.executable());
        EXPECT_TRUE (utility->updaterAvailable);

        EXPECT_TRUE (stateOf (host.toolFolder()) == folderBefore);
        EXPECT_TRUE (stateOf (host.executable()) == toolBefore);
        EXPECT_EQ (host.executable().loadFileAsString(), "#!/bin/sh\necho old tool\n");
        EXPECT_EQ (host.utilities.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
        EXPECT_EQ (host.recorded.errors, c.errors);
    }
}

TEST (FlashingToolFetch, WithoutAWorkingToolAFailedFetchMakesTheDriverUnavailable)
{
    struct Case
    {
        const char* name;
        std::function<void (ToolHost&)> prepare;
        const char* error;
    };

    const Case cases[] = {
        { "host unreachable", [] (ToolHost& h) { h.server.stop(); }, "Unable to download utility - Capsense Bootloader" },
        { "404 page", [] (ToolHost& h) { h.server.setRoute (ToolHost::archivePath(), LocalHttpServer::Response::notFoundPage()); },
          "Unable to download utility - Capsense Bootloader" },
        { "archive without the tool", [] (ToolHost& h) {
              h.archive = zipOf ({ { "README.txt", textBlock ("only notes") } });
              h.server.setRoute (ToolHost::archivePath(), LocalHttpServer::Response::bytes (h.archive.getData(), h.archive.getSize()));
          }, "Unable to find extracted utility - Capsense Bootloader" },
        { "not an archive", [] (ToolHost& h) {
              h.archive = textBlock ("<html>captive portal</html>");
              h.server.setRoute (ToolHost::archivePath(), LocalHttpServer::Response::bytes (h.archive.getData(), h.archive.getSize()));
          }, "Unable to extract utility - Capsense Bootloader" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToolHost host;
        c.prepare (host);
        auto utility = host.driver (sha256Of (host.archive));

        EXPECT_EQ (utility->getUpdater (host.utilities), juce::File());
        EXPECT_FALSE (utility->updaterAvailable);
        EXPECT_EQ (host.recorded.errors.size() > 0 ? host.recorded.errors[0] : juce::String(), c.error);
        EXPECT_FALSE (host.toolFolder().exists());
        // Nothing half-unpacked is left in the utilities folder.
        EXPECT_EQ (host.utilities.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0);
    }

    // No utilities folder at all: nothing is fetched or written anywhere.
    ToolHost host;
    auto utility = host.driver (sha256Of (host.archive));
    EXPECT_EQ (utility->getUpdater (juce::File()), juce::File());
    EXPECT_FALSE (utility->updaterAvailable);
    EXPECT_EQ (host.recorded.errors, juce::StringArray { "Unable to create directory for utility - Capsense Bootloader" });
    EXPECT_TRUE (host.server.getRequests().empty());
}

TEST (FlashingToolFetch, LocallyInstalledToolsAreLinkedInAndNeverDownloaded)
{
    ToolHost host;
    StandInFlashTool esp32 ("quorvent_esp32_programmer");
    FirmwareUpdaterService::getInstance().setUtilityPath (FirmwareUpdaterService::esp32Programmer, esp32.executable);
    host.server.setFallbackHandler ([] (const LocalHttpServer::Request&) { return LocalHttpServer::Response::text (200, "x"); });

    Esp32UpdaterUtility utility;
    utility.expectedArchiveSha256 = sha256Of (host.archive);
    host.recorded.attach (utility);
    const auto executable = utility.getUpdater (host.utilities);
    EXPECT_EQ (executable, host.utilities.getChildFile ("quorvent_esp32_programmer/quorvent_esp32_programmer"));
    EXPECT_TRUE (utility.updaterAvailable);
    EXPECT_EQ (juce::File (executable.getLinkedTarget()), esp32.executable);

    // dfu-util comes from PATH (Debian's package).
    DfuUpdaterUtility dfu;
    host.recorded.attach (dfu);
    EXPECT_TRUE (dfu.getUpdater (host.utilities).existsAsFile());
    EXPECT_TRUE (dfu.updaterAvailable) << host.recorded.errors.joinIntoString ("\n");

    EXPECT_TRUE (host.server.getRequests().empty());

    // A configured path that is not a tool fails without a download either.
    FirmwareUpdaterService::getInstance().setUtilityPath (FirmwareUpdaterService::esp32Programmer,
                                                          host.data / "missing-programmer");
    Esp32UpdaterUtility broken;
    host.recorded.attach (broken);
    host.recorded.errors.clear();
    broken.getUpdater (host.data / "Other");
    EXPECT_FALSE (broken.updaterAvailable);
    EXPECT_TRUE (host.recorded.errors[0].startsWith ("Unable to install utility - ESP32")) << host.recorded.errors[0];
    EXPECT_TRUE (host.server.getRequests().empty());
}

TEST (FlashingTools, ArchiveAndExtensionsOfEachDriver)
{
    const struct
    {
        const char* os;
        juce::String archive;
    } systems[] = {
        { "Mac OSX 12.6.1", FlashingToolArchives::esp32Mac12 },
        { "Mac OSX 11.2.3", FlashingToolArchives::esp32Mac11 },
        { "Mac OSX 13.0", FlashingToolArchives::esp32Mac1012 },
        { "Mac OSX 10.15.7", FlashingToolArchives::esp32Mac1012 },
        { "Linux", FlashingToolArchives::esp32Linux },
        { "Windows 10", FlashingToolArchives::esp32Mac1012 },
    };
    for (const auto& s : systems)
        EXPECT_EQ (Esp32UpdaterUtility::archivePathFor (s.os), s.archive) << s.os;

    {
        CloudHost::ScopedOverride host ("https://files.example.com/mivu");
        EXPECT_EQ (Esp32UpdaterUtility().updaterUrl.toString (false),
                   "https://files.example.com/mivu/UpdateUtilities/" + FlashingToolArchives::esp32Linux);
        EXPECT_EQ (DfuUpdaterUtility().updaterUrl.toString (false),
                   "https://files.example.com/mivu/UpdateUtilities/" + FlashingToolArchives::dfuUtil);
    }
    CloudHost::ScopedOverride noHost ("");
    EXPECT_TRUE (CapsenseUpdaterUtility().updaterUrl.isEmpty());

    DfuUpdaterUtility dfu;
    Esp32UpdaterUtility esp32;
    CapsenseUpdaterUtility capsense;
    const struct
    {
        const char* file;
        bool dfu, esp32, capsense;
    } files[] = {
        { "Mivu_Fw_0.16.0.hex", true, false, false },
        { "Mivu_Fw_0.16.0.HEX", false, false, false },
        { "esp32_fw.zip", false, true, false },
        { "esp32_fw.ZIP", false, false, false },
        { "touch.cyacd", false, false, true },
        { "CHANGELOG.md", false, false, false },
        { "hex", false, false, false },
        { "image.hex.bak", false, false, false },
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.file);
        const juce::File file ("/tmp/" + juce::String (f.file));
        EXPECT_EQ (dfu.isRelevantFirmware (file), f.dfu);
        EXPECT_EQ (esp32.isRelevantFirmware (file), f.esp32);
        EXPECT_EQ (capsense.isRelevantFirmware (file), f.capsense);
    }
    EXPECT_TRUE (dfu.isDfuRequired());
    EXPECT_FALSE (esp32.isDfuRequired());
    EXPECT_FALSE (capsense.isDfuRequired());
}

TEST (FlashingTools, SerialPortToolsGetTheFileAndThePortInTheirOrder)
{
    TempFolder files;
    const auto espFirmware = files / "esp32_fw 1.zip";
    const auto touchFirmware = files / "touch.cyacd";
    espFirmware.replaceWithText ("zip");
    touchFirmware.replaceWithText ("cyacd");

    StandInFlashTool espTool ("quorvent_esp32_programmer");
    StandInFlashTool touchTool ("mivu_capsense_bootloader");
    RecordedSleeps sleeps;

    Esp32UpdaterUtility esp32;
    CapsenseUpdaterUtility capsense;
    esp32.updaterExecutable = espTool.executable;
    capsense.updaterExecutable = touchTool.executable;
    Recorded espLog, touchLog;
    espLog.attach (esp32);
    touchLog.attach (capsense);

    EXPECT_TRUE (esp32.performUpdate ("/dev/ttyACM0", espFirmware, nullptr));
    EXPECT_TRUE (esp32.performUpdate ("", espFirmware, nullptr));
    EXPECT_TRUE (capsense.performUpdate ("/dev/ttyACM0", touchFirmware, nullptr));
    EXPECT_TRUE (capsense.performUpdate ("", touchFirmware, nullptr));

    EXPECT_EQ (espTool.runs(), (std::vector<juce::StringArray> { { espFirmware.getFullPathName(), "/dev/ttyACM0" },
                                                                  { espFirmware.getFullPathName() } }));
    EXPECT_EQ (touchTool.runs(), (std::vector<juce::StringArray> { { "/dev/ttyACM0", touchFirmware.getFullPathName() },
                                                                    { touchFirmware.getFullPathName() } }));

    // The empty port is left out of what the tool gets, but shows in the log.
    EXPECT_TRUE (touchLog.logs.contains ("Executing: " + touchTool.executable.getFullPathName() + "  "
                                         + touchFirmware.getFullPathName()));

    // Tool lines reach the log as they are.
    EXPECT_TRUE (espLog.logs.contains ("Writing at 0x00010000... (50 %)"));
    EXPECT_TRUE (espLog.logs.contains ("Hash of data verified."));

    touchTool.queueExitCodes ({ 2 });
    EXPECT_FALSE (capsense.performUpdate ("/dev/ttyACM0", touchFirmware, nullptr));
    EXPECT_TRUE (touchLog.logs.contains ("A fatal error occurred: Failed to connect"));
    EXPECT_TRUE (touchLog.errors.isEmpty());

    // Without the file or the tool nothing runs.
    EXPECT_FALSE (capsense.performUpdate ("/dev/ttyACM0", files / "absent.cyacd", nullptr));
    capsense.updaterExecutable = files / "absent-tool";
    EXPECT_FALSE (capsense.performUpdate ("/dev/ttyACM0", touchFirmware, nullptr));
    EXPECT_EQ (touchTool.runs().size(), 3u);
}

TEST (FlashingTools, CommandsStartAtLeastTheIntervalApart)
{
    StandInFlashTool tool ("mivu_capsense_bootloader");
    CapsenseUpdaterUtility utility;
    utility.updaterExecutable = tool.executable;
    auto run = [&]
    {
        juce::StringArray arguments { "port", "file" };
        return utility.executeCommand (arguments, {});
    };

    // Real waits: the second start comes a whole interval after the first.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (run(), 0);
    EXPECT_EQ (run(), 0);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);

    // The whole interval is slept, not what is left of it; a command that
    // comes later than the interval does not wait.
    RecordedSleeps sleeps;
    utility.minCommandInterval = 2000;
    EXPECT_EQ (run(), 0);
    utility.lastCommandTime -= 2500;
    EXPECT_EQ (run(), 0);
    EXPECT_EQ (sleeps.get(), std::vector<int> { 2000 });
    EXPECT_EQ (tool.runs().size(), 4u);
}

TEST (FlashingTools, DefaultSleepEndsWhenTheThreadIsAskedToExit)
{
    struct Sleeper : juce::Thread
    {
        Sleeper() : juce::Thread ("sleeper") {}
        void run() override
        {
            FirmwareUpdaterUtility::sleep (600000);
            woke = true;
        }
        std::atomic<bool> woke { false };
    } sleeper;

    sleeper.startThread();
    mivutest::pumpFor (50);
    sleeper.signalThreadShouldExit();
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return sleeper.woke.load(); }, 10000));
    sleeper.stopThread (10000);
}

TEST (FlashingTools, DumpListsTheFolderAndEverythingUnderIt)
{
    TempFolder folder;
    (folder / "a/b/c.txt").create();
    (folder / ".hidden").create();
    (folder / "tool").create();

    CapsenseUpdaterUtility utility;
    Recorded recorded;
    recorded.attach (utility);
    utility.dumpDirectoryContentsToLog (folder.folder);

    auto lines = recorded.logs;
    EXPECT_EQ (lines[0], folder.folder.getFullPathName());
    lines.remove (0);
    lines.sort (false);
    EXPECT_EQ (lines, (juce::StringArray { (folder / ".hidden").getFullPathName(), (folder / "a").getFullPathName(),
                                            (folder / "a/b").getFullPathName(), (folder / "a/b/c.txt").getFullPathName(),
                                            (folder / "tool").getFullPathName() }));
}
