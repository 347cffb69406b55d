#include "link/SerialPort.h"
#include "link/SerialPortInputStream.h"
#include "link/SerialPortOutputStream.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // A pseudo-terminal pair; the port under test opens the slave by path.
    struct Pty
    {
        Pty()
        {
            char name[128] = {};
            int slave = -1;
            if (openpty (&master, &slave, name, nullptr, nullptr) == 0)
            {
                path = name;
                ::close (slave);
            }
        }

        ~Pty() { closeMaster(); }

        void closeMaster()
        {
            if (master != -1)
                ::close (master);
            master = -1;
        }

        void writeAll (const Bytes& bytes) const
        {
            ASSERT_EQ (::write (master, bytes.data(), bytes.size()), (ssize_t) bytes.size());
        }

        // Reads until count bytes arrived or the time passes.
        Bytes readUpTo (size_t count, int timeoutMs) const
        {
            Bytes out;
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (out.size() < count && juce::Time::getMillisecondCounter() < end)
            {
                pollfd pfd { master, POLLIN, 0 };
                if (::poll (&pfd, 1, 20) > 0 && (pfd.revents & POLLIN) != 0)
                {
                    juce::uint8 block[512];
                    const auto n = ::read (master, block, sizeof (block));
                    if (n > 0)
                        out.insert (out.end(), block, block + n);
                }
            }

            return out;
        }

        int master = -1;
        juce::String path;
    };

    struct LogCapture
    {
        void attach (SerialPort& port)
        {
            port.logCallback = [this] (juce::String source, juce::String message)
            {
                const std::lock_guard<std::mutex> g (lock);
                lines.add (source + ": " + message);
            };
        }

        juce::StringArray get() const
        {
            const std::lock_guard<std::mutex> g (lock);
            return lines;
        }

        bool contains (const juce::String& line) const { return get().contains (line); }

        mutable std::mutex lock;
        juce::StringArray lines;
    };

    Bytes pattern (size_t count)
    {
        Bytes b (count);
        for (size_t i = 0; i < count; ++i)
            b[i] = (juce::uint8) ((i * 7 + 3) & 0xFF);
        return b;
    }

    SerialPortConfig config115200()
    {
        SerialPortConfig c;
        c.baudRate = 115200;
        return c;
    }

    bool sameAttributes (const termios& a, const termios& b)
    {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
            && a.c_lflag == b.c_lflag && memcmp (a.c_cc, b.c_cc, sizeof (a.c_cc)) == 0
            && cfgetispeed (&a) == cfgetispeed (&b) && cfgetospeed (&a) == cfgetospeed (&b);
    }
}

TEST (SerialPort, CarriesThreeHundredBytesEachWayInOrder)
{
    Pty pty;
    SerialPort port;
    ASSERT_TRUE (port.open (pty.path));
    ASSERT_TRUE (port.setConfig (config115200()));

    SerialPortInputStream in (&port);
    SerialPortOutputStream out (&port);
    in.startThread();
    out.startThread();

    // Device to port, taken out in small uneven reads: oldest bytes first.
    const auto toPort = pattern (300);
    pty.writeAll (toPort);

    Bytes got;
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        juce::uint8 block[37];
        const int n = in.read (block, (int) sizeof (block));
        if (n > 0)
            got.insert (got.end(), block, block + n);
        return got.size() >= toPort.size();
    }, 5000));
    EXPECT_EQ (got, toPort);
    EXPECT_TRUE (in.isExhausted());
    EXPECT_EQ (in.read (got.data(), 10), 0);

    // Port to device.
    Bytes fromPort = pattern (300);
    std::reverse (fromPort.begin(), fromPort.end());
    EXPECT_TRUE (out.write (fromPort.data(), fromPort.size()));
    EXPECT_EQ (pty.readUpTo (300, 5000), fromPort);
}

TEST (SerialPort, ReadsBackTheConfigurationItApplied)
{
    // A pseudo-terminal always runs 8 bits without parity, whatever it is
    // told, so only speed, stop bits and flow control vary here.
    const SerialPortConfig cases[] = {
        { 115200, 8, 0, 0, 0 },
        { 250000, 8, 0, 0, 0 },   // not a standard rate: needs BOTHER
        { 9600, 8, 0, 2, 2 },
        { 57600, 8, 0, 0, 1 },
        { 31250, 8, 0, 2, 0 },
    };

    Pty pty;
    SerialPort port;
    ASSERT_TRUE (port.open (pty.path));

    for (const auto& applied : cases)
    {
        ASSERT_TRUE (port.setConfig (applied)) << applied.baudRate;

        SerialPortConfig read { 1, 1, 9, 9, 9 };
        ASSERT_TRUE (port.getConfig (read));
        EXPECT_EQ (read.baudRate, applied.baudRate);
        EXPECT_EQ (read.dataBits, applied.dataBits);
        EXPECT_EQ (read.parity, applied.parity);
        EXPECT_EQ (read.stopBits, applied.stopBits);
        EXPECT_EQ (read.flowControl, applied.flowControl) << applied.baudRate;
    }
}

TEST (SerialPort, RefusedConfigurationsLeaveTheAttributesUntouched)
{
    struct Case { SerialPortConfig config; const char* log; };
    const Case cases[] = {
        { { 115200, 8, 3, 0, 0 }, "SerialPort::setConfig: SERIALPORT_PARITY_MARK and SERIALPORT_PARITY_SPACE not supported on Mac" },
        { { 115200, 8, 4, 0, 0 }, "SerialPort::setConfig: SERIALPORT_PARITY_MARK and SERIALPORT_PARITY_SPACE not supported on Mac" },
        { { 115200, 8, 0, 1, 0 }, "SerialPort::setConfig: STOPBITS_1ANDHALF not supported on Mac" },
    };

    Pty pty;
    LogCapture log;   // outlives the port, whose destructor logs
    SerialPort port;
    log.attach (port);
    ASSERT_TRUE (port.open (pty.path));
    ASSERT_TRUE (port.setConfig ({ 19200, 7, 1, 2, 0 }));

    termios before {};
    ASSERT_EQ (tcgetattr (port.descriptor, &before), 0);

    for (const auto& c : cases)
    {
        EXPECT_FALSE (port.setConfig (c.config));
        EXPECT_TRUE (log.contains (c.log)) << c.log;

        termios after {};
        ASSERT_EQ (tcgetattr (port.descriptor, &after), 0);
        EXPECT_TRUE (sameAttributes (before, after)) << c.log;

        SerialPortConfig read;
        ASSERT_TRUE (port.getConfig (read));
        EXPECT_EQ (read.baudRate, 19200u);
    }

    // A closed port refuses without a word.
    port.close();
    const int linesBefore = log.get().size();
    EXPECT_FALSE (port.setConfig (config115200()));
    EXPECT_EQ (log.get().size(), linesBefore);
}

TEST (SerialPort, OpenFailuresLeaveThePortClosed)
{
    const auto notATerminal = juce::File::createTempFile ("txt");
    ASSERT_TRUE (notATerminal.replaceWithText ("not a terminal"));

    struct Case { juce::String path; const char* log; };
    const Case cases[] = {
        { "/nonexistent/ttyACM0", "SerialPort::open: open() failed for /nonexistent/ttyACM0: No such file or directory (errno 2)" },
        { notATerminal.getFullPathName(), "SerialPort::open: can't get port settings to set timeouts" },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        SerialPort port;
        log.attach (port);

        EXPECT_FALSE (port.open (c.path));
        EXPECT_FALSE (port.isOpen());
        EXPECT_EQ (port.descriptor.load(), -1);
        EXPECT_TRUE (log.contains ("SerialPort::open: opening port:" + c.path));
        EXPECT_TRUE (log.contains (c.log)) << c.log;
    }

    notATerminal.deleteFile();
}

TEST (SerialPort, AReasonAnOpenFailedForIsLoggedOncePerPortUntilItChanges)
{
    // The open call answers as the system would for a port of the dialout
    // group or one another program holds; whoever runs the test.
    Pty pty;
    std::mutex lock;
    int refusal = EACCES;
    int calls = 0;
    SerialPort::ScopedOpenOverride seam ([&] (const char* path, int flags)
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++calls;
        if (refusal == 0)
            return ::open (path, flags);
        errno = refusal;
        return -1;
    });

    auto setRefusal = [&] (int error) { const std::lock_guard<std::mutex> guard (lock); refusal = error; };
    const auto reason = [&] (int error) { return "open() failed for " + pty.path + ": " + juce::String (std::strerror (error)); };

    LogCapture log;
    SerialPort port;
    log.attach (port);

    auto linesWith = [&] (const juce::String& text)
    {
        int n = 0;
        for (auto& line : log.get())
            n += line.contains (text) ? 1 : 0;
        return n;
    };

    struct Step { const char* what; int refusal; int tries; int permissionLines; int busyLines; int lastError; };
    const Step steps[] = {
        { "refused, tried again and again", EACCES, 5, 1, 0, EACCES },
        { "busy now: the new reason is told", EBUSY, 3, 1, 1, EBUSY },
        { "refused again", EACCES, 2, 2, 1, EACCES },
        { "opened: what it failed for is forgotten", 0, 1, 2, 1, 0 },
        { "refused after an open", EACCES, 4, 3, 1, EACCES },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        setRefusal (step.refusal);
        for (int i = 0; i < step.tries; ++i)
        {
            EXPECT_EQ (port.open (pty.path), step.refusal == 0);
            EXPECT_EQ (port.getLastOpenError(), step.lastError);
        }
        port.close();
        EXPECT_EQ (linesWith (reason (EACCES)), step.permissionLines);
        EXPECT_EQ (linesWith (reason (EBUSY)), step.busyLines);
    }

    EXPECT_EQ (calls, 15);
    EXPECT_EQ (linesWith ("opening port:" + pty.path), 3 + 1 + 1) << "one for each told failure and each open";
}

TEST (SerialPort, APortFileTheUserMayNotOpenIsRefusedWithItsReason)
{
    // The real open call on a file of mode 000; root opens it regardless,
    // where the seam's test above stands in.
    Pty pty;
    const auto link = juce::File::createTempFile ("ttyACM");
    ASSERT_EQ (::symlink (pty.path.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    struct stat before {};
    ASSERT_EQ (::stat (pty.path.toRawUTF8(), &before), 0);
    ASSERT_EQ (::chmod (pty.path.toRawUTF8(), 0), 0);

    const int probe = ::open (pty.path.toRawUTF8(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (probe != -1)
    {
        ::close (probe);
        ::chmod (pty.path.toRawUTF8(), before.st_mode & 07777);
        link.deleteFile();
        GTEST_SKIP() << "this user (root?) opens a file of mode 000; the open call's seam covers the refusal";
    }

    LogCapture log;
    SerialPort port;
    log.attach (port);
    EXPECT_FALSE (port.open (link.getFullPathName()));
    EXPECT_FALSE (port.open (link.getFullPathName()));
    EXPECT_EQ (port.getLastOpenError(), EACCES);
    EXPECT_EQ (log.get().joinIntoString ("|"),
               "SerialPort::open: opening port:" + link.getFullPathName()
               + "|SerialPort::open: open() failed for " + link.getFullPathName() + ": Permission denied (errno 13)");

    ::chmod (pty.path.toRawUTF8(), before.st_mode & 07777);
    link.deleteFile();
}

TEST (SerialPort, EachDescriptorIsClosedExactlyOnce)
{
    Pty pty;
    LogCapture log;   // outlives the port, whose destructor logs
    SerialPort port;
    log.attach (port);
    ASSERT_TRUE (port.open (pty.path));
    const int fd = port.descriptor;

    port.close();
    EXPECT_EQ (fcntl (fd, F_GETFD), -1);   // really closed

    // Something else now owns that number; a second close must not touch it.
    const int reused = ::dup (pty.master);
    port.close();
    EXPECT_NE (fcntl (reused, F_GETFD), -1);
    ::close (reused);

    // Reopening an open port gives up the old descriptor first.
    ASSERT_TRUE (port.open (pty.path));
    const int first = port.descriptor;
    ASSERT_TRUE (port.open (pty.path));
    EXPECT_TRUE (first == port.descriptor.load() || fcntl (first, F_GETFD) == -1);
    port.close();

    EXPECT_EQ (log.get().joinIntoString ("|"),
               "SerialPort::open: opening port:" + pty.path
               + "|SerialPort::close: closing port:" + pty.path
               + "|SerialPort::close: closing port:" + pty.path
               + "|SerialPort::open: opening port:" + pty.path
               + "|SerialPort::close: closing port:" + pty.path
               + "|SerialPort::open: opening port:" + pty.path
               + "|SerialPort::close: closing port:" + pty.path);

    SerialPortInputStream in (&port);
    juce::uint8 b;
    EXPECT_EQ (in.read (&b, 1), -1);
}

TEST (SerialPort, ClosingGivesUpExclusiveUseWhileSomethingElseHoldsThePort)
{
    Pty pty;
    // A second holder of the terminal, as a device stand-in or a modem prober
    // would be: the terminal then outlives the port's own descriptor.
    const int holder = ::open (pty.path.toRawUTF8(), O_RDWR | O_NOCTTY);
    ASSERT_NE (holder, -1);

    SerialPort port;
    ASSERT_TRUE (port.open (pty.path));
    int exclusive = 0;
    ASSERT_EQ (ioctl (holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ (exclusive, 1);

    port.close();
    ASSERT_EQ (ioctl (holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ (exclusive, 0);
    ::close (holder);
}

TEST (SerialPort, UnpluggedDeviceEndsTheStreamThreadsWithoutClosingThePort)
{
    Pty pty;
    LogCapture log;   // outlives the port, whose destructor logs
    SerialPort port;
    log.attach (port);
    ASSERT_TRUE (port.open (pty.path));
    ASSERT_TRUE (port.setConfig (config115200()));

    SerialPortInputStream in (&port);
    SerialPortOutputStream out (&port);
    in.startThread();
    out.startThread();
    ASSERT_TRUE (in.isThreadRunning());

    pty.closeMaster();

    // A hung-up terminal reads 0 bytes at once; the thread must notice and end.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! in.isThreadRunning(); }, 1000));
    EXPECT_TRUE (log.contains ("SerialPortInputStream::run: ::read() returned -1, errno: " + juce::String (EIO)));
    EXPECT_FALSE (in.isPortUsable());
    juce::uint8 b;
    EXPECT_EQ (in.read (&b, 1), -1);

    const Bytes bytes { 1, 2, 3 };
    out.write (bytes.data(), bytes.size());
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! out.isThreadRunning(); }, 1000));
    EXPECT_TRUE (log.get().joinIntoString ("\n").contains ("SerialPortOutputStream::run: ::write() couldn't write anything, errno: "));

    // The descriptor is the owner's to close, once.
    EXPECT_TRUE (port.isOpen());
    EXPECT_NE (fcntl (port.descriptor, F_GETFD), -1);
}

TEST (SerialPort, AWriterStopsAtOnceWhileTheDeviceReadsNothing)
{
    Pty pty;   // nobody reads the master: the terminal's buffer fills
    SerialPort port;
    ASSERT_TRUE (port.open (pty.path));
    ASSERT_TRUE (port.setConfig (config115200()));

    auto out = std::make_unique<SerialPortOutputStream> (&port);
    out->startThread();
    const auto block = pattern (1024);
    for (int i = 0; i < 256; ++i)
        out->write (block.data(), block.size());

    // Full: the thread waits for room with bytes still queued.
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        const juce::ScopedLock sl (out->bufferLock);
        return out->bufferedBytes < 256 * 1024;
    }, 2000));
    mivutest::pumpFor (300);
    {
        const juce::ScopedLock sl (out->bufferLock);
        EXPECT_GT (out->bufferedBytes, 0);
    }

    const auto start = juce::Time::getMillisecondCounter();
    out.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 30000u) << "hang guard: a blocked write held the thread";
    EXPECT_TRUE (port.isOpen());
}
