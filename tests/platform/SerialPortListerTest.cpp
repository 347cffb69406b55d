#include "platform/SerialPortLister.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

namespace
{
    // A folder of device-file names: links to a real character device stand in
    // for /dev/ttyACM<n>, which a test cannot create.
    struct FakeDeviceFolder
    {
        FakeDeviceFolder()
        {
            folder.createDirectory();
        }

        ~FakeDeviceFolder()
        {
            folder.deleteRecursively();
        }

        void addCharacterDevice (const juce::String& name)
        {
            ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (folder.getChildFile (name), true));
        }

        void addRegularFile (const juce::String& name)
        {
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("not a device"));
        }

        juce::String path (const juce::String& name) const
        {
            return folder.getChildFile (name).getFullPathName();
        }

        juce::File folder { juce::File::createTempFile ("devfolder") };
    };

    struct Pty
    {
        Pty()
        {
            char name[256] = {};
            if (::openpty (&controller, &device, name, nullptr, nullptr) == 0)
                path = name;
        }

        ~Pty()
        {
            if (path.isNotEmpty())
            {
                ::close (controller);
                ::close (device);
            }
        }

        int controller = -1, device = -1;
        juce::String path;
    };
}

TEST (SerialPortLister, KeepsOnlyAcmCharacterDevicesInNumericOrder)
{
    FakeDeviceFolder dev;
    for (auto name : { "ttyACM10", "ttyACM2", "ttyACM0", "ttyUSB0", "ttyS0", "ttyACM", "ttyACMx", "xttyACM1" })
        dev.addCharacterDevice (name);
    dev.addRegularFile ("ttyACM3");
    ASSERT_TRUE (dev.folder.getChildFile ("ttyACM4").createDirectory());
    // A dangling link: a port whose device went away between udev's events.
    ASSERT_TRUE (dev.folder.getChildFile ("gone").createSymbolicLink (dev.folder.getChildFile ("ttyACM5"), false));

    const juce::StringArray expected { dev.path ("ttyACM0"), dev.path ("ttyACM2"), dev.path ("ttyACM10") };
    EXPECT_EQ (SerialPortLister::listPortsIn (dev.folder), expected);
}

TEST (SerialPortLister, MissingOrEmptyFolderListsNothing)
{
    FakeDeviceFolder dev;
    EXPECT_TRUE (SerialPortLister::listPortsIn (dev.folder).isEmpty());
    EXPECT_TRUE (SerialPortLister::listPortsIn (dev.folder.getChildFile ("missing")).isEmpty());
}

TEST (SerialPortLister, RealListingHoldsOnlyAcmPortsOfDev)
{
    for (const auto& port : SerialPortLister::listPorts())
    {
        EXPECT_TRUE (port.startsWith ("/dev/ttyACM")) << port;
        EXPECT_TRUE (SerialPortLister::isDevicePort (port)) << port;
    }

    for (auto path : { "/dev/null", "/dev/tty", "", "/dev/ttyACM" })
        EXPECT_FALSE (SerialPortLister::isDevicePort (path)) << path;
}

TEST (SerialPortLister, ReplacementListsAPtyAndTheNameTestFollowsIt)
{
    Pty pty;
    ASSERT_TRUE (pty.path.isNotEmpty());

    {
        SerialPortLister::ScopedOverride replacement ([&] { return juce::StringArray { pty.path }; });

        EXPECT_EQ (SerialPortLister::listPorts(), juce::StringArray { pty.path });
        EXPECT_TRUE (SerialPortLister::isDevicePort (pty.path));
        EXPECT_FALSE (SerialPortLister::isDevicePort ("/dev/ttyACM0"));
    }

    EXPECT_FALSE (SerialPortLister::listPorts().contains (pty.path));
    EXPECT_FALSE (SerialPortLister::isDevicePort (pty.path));
}

TEST (SerialPortLister, PortThatVanishesAfterListingIsNoLongerADevicePort)
{
    juce::StringArray present { "/dev/pts/a", "/dev/pts/b" };
    SerialPortLister::ScopedOverride replacement ([&] { return present; });

    const auto listed = SerialPortLister::listPorts();
    present.remove (0);

    EXPECT_FALSE (SerialPortLister::isDevicePort (listed[0]));
    EXPECT_TRUE (SerialPortLister::isDevicePort (listed[1]));
}
