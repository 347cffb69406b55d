#include "link/SerialPort.h"

#include "foundation/DebugLog.h"
#include "platform/SerialSpeed.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
    std::mutex openFunctionLock;
    SerialPort::OpenFunction openFunction;
}

SerialPort::ScopedOpenOverride::ScopedOpenOverride (OpenFunction function)
{
    const std::lock_guard<std::mutex> guard (openFunctionLock);
    openFunction = std::move (function);
}

SerialPort::ScopedOpenOverride::~ScopedOpenOverride()
{
    const std::lock_guard<std::mutex> guard (openFunctionLock);
    openFunction = nullptr;
}

int SerialPort::openDevice (const char* devicePath, int flags)
{
    OpenFunction replacement;
    {
        const std::lock_guard<std::mutex> guard (openFunctionLock);
        replacement = openFunction;
    }

    return replacement ? replacement (devicePath, flags) : ::open (devicePath, flags);
}

SerialPort::SerialPort()
    : logCallback ([] (juce::String source, juce::String message) { ::DebugLog (source, message); })
{
}

SerialPort::~SerialPort()
{
    close();
}

void SerialPort::discardPending()
{
    const int fd = descriptor.load();

    if (fd != -1 && tcflush (fd, TCIOFLUSH) == -1)
        DebugLog ("SerialPort::discardPending", "tcflush() failed, errno: " + juce::String (errno));
}

void SerialPort::DebugLog (juce::String source, juce::String message)
{
    if (logCallback)
        logCallback (source, message);
}

bool SerialPort::open (const juce::String& newPath)
{
    // Opening over an open port would leak its descriptor.
    if (isOpen())
        close();

    path = newPath;

    // Close-on-exec: the flashing tools we start must not inherit the port.
    const int fd = openDevice (path.toRawUTF8(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = fd == -1 ? errno : 0;
    lastOpenError = openError;

    if (fd == -1)
    {
        // Detection tries the port again and again: a reason already told
        // for it is not written again.
        const auto known = loggedOpenFailures.find (path);
        if (known == loggedOpenFailures.end() || known->second != openError)
        {
            loggedOpenFailures[path] = openError;
            DebugLog ("SerialPort::open", "opening port:" + path);
            DebugLog ("SerialPort::open", "open() failed for " + path + ": " + juce::String (std::strerror (openError))
                                              + " (errno " + juce::String (openError) + ")");
        }
        return false;
    }

    loggedOpenFailures.erase (path);
    DebugLog ("SerialPort::open", "opening port:" + path);

    descriptor = fd;

    if (ioctl (fd, TIOCEXCL) == -1)
        DebugLog ("SerialPort::open", "ioctl error, non critical");

    if (fcntl (fd, F_SETFL, 0) == -1)
    {
        DebugLog ("SerialPort::open", "fcntl error");
        close();
        return false;
    }

    struct termios attributes {};

    if (tcgetattr (fd, &attributes) == -1)
    {
        DebugLog ("SerialPort::open", "can't get port settings to set timeouts");
        close();
        return false;
    }

    cfmakeraw (&attributes);
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 5;

    if (tcsetattr (fd, TCSANOW, &attributes) == -1)
    {
        DebugLog ("SerialPort::open", "can't set port settings (timeouts)");
        close();
        return false;
    }

    discardPending();
    return true;
}

void SerialPort::close()
{
    DebugLog ("SerialPort::close", "closing port:" + path);

    // Before the descriptor goes: what we meant to send stays unsent.
    discardPending();

    const int fd = descriptor.exchange (-1);

    if (fd != -1)
    {
        // The exclusive flag belongs to the terminal, not to our descriptor: while
        // anything else holds the port open it would outlive us and refuse our
        // own next start.
        ioctl (fd, TIOCNXCL);
        ::close (fd);
    }
}

bool SerialPort::setConfig (const SerialPortConfig& config)
{
    const int fd = descriptor.load();

    if (fd == -1)
        return false;

    struct termios attributes {};
    cfmakeraw (&attributes);
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 5;
    attributes.c_cflag |= CREAD | CLOCAL;
    cfsetispeed (&attributes, B9600);
    cfsetospeed (&attributes, B9600);

    attributes.c_cflag &= ~(tcflag_t) CSIZE;

    switch (config.dataBits)
    {
        case 6:  attributes.c_cflag |= CS6; break;
        case 7:  attributes.c_cflag |= CS7; break;
        case 8:  attributes.c_cflag |= CS8; break;
        default: attributes.c_cflag |= CS5; break;
    }

    switch (config.parity)
    {
        case 3:
        case 4:
            DebugLog ("SerialPort::setConfig", "SERIALPORT_PARITY_MARK and SERIALPORT_PARITY_SPACE not supported on Mac");
            return false;
        case 1:  attributes.c_cflag |= PARENB | PARODD; break;
        case 2:  attributes.c_cflag |= PARENB; attributes.c_cflag &= ~(tcflag_t) PARODD; break;
        default: attributes.c_cflag &= ~(tcflag_t) (PARENB | PARODD); break;
    }

    switch (config.stopBits)
    {
        case 2:  attributes.c_cflag |= CSTOPB; break;
        case 1:
            DebugLog ("SerialPort::setConfig", "STOPBITS_1ANDHALF not supported on Mac");
            return false;
        default: attributes.c_cflag &= ~(tcflag_t) CSTOPB; break;
    }

    switch (config.flowControl)
    {
        case 1:  attributes.c_cflag |= CRTSCTS; break;
        case 2:  attributes.c_iflag |= IXON | IXOFF; break;
        default: break;
    }

    if (tcsetattr (fd, TCSANOW, &attributes) == -1)
    {
        DebugLog ("SerialPort::setConfig", "can't set port settings");
        return false;
    }

    if (! SerialSpeed::set (fd, config.baudRate))
    {
        DebugLog ("SerialPort::setConfig", "can't set baud rate");
        return false;
    }

    return true;
}

bool SerialPort::getConfig (SerialPortConfig& config)
{
    const int fd = descriptor.load();
    struct termios attributes {};
    juce::uint32 inputSpeed = 0, outputSpeed = 0;

    if (fd == -1 || tcgetattr (fd, &attributes) == -1 || ! SerialSpeed::get (fd, inputSpeed, outputSpeed))
    {
        DebugLog ("SerialPort::getConfig", "cannot get port settings");
        return false;
    }

    config.baudRate = juce::jmax (inputSpeed, outputSpeed);

    switch (attributes.c_cflag & CSIZE)
    {
        case CS6: config.dataBits = 6; break;
        case CS7: config.dataBits = 7; break;
        case CS8: config.dataBits = 8; break;
        default:  config.dataBits = 5; break;
    }

    if ((attributes.c_cflag & PARENB) == 0)
        config.parity = 0;
    else
        config.parity = (attributes.c_cflag & PARODD) != 0 ? 1 : 2;

    config.stopBits = (attributes.c_cflag & CSTOPB) != 0 ? 2 : 0;

    if ((attributes.c_iflag & (IXON | IXOFF)) != 0)
        config.flowControl = 2;
    else if ((attributes.c_cflag & CRTSCTS) != 0)
        config.flowControl = 1;
    else
        config.flowControl = 0;

    return true;
}
