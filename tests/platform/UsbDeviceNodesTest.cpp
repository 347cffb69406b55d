#include "platform/UsbDeviceNodes.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

// A folder laid out as /dev/bus/usb is: one folder per bus, one node per device.
TEST (UsbDeviceNodes, DescriptionChangesWithEveryDeviceChangeAndOnlyThen)
{
    mivutest::ScopedTempFolder usb ("mivu-usb-nodes");
    const auto root = usb.folder;
    const auto missing = root.getChildFile ("absent");

    EXPECT_EQ (UsbDeviceNodes::describe (missing), UsbDeviceNodes::describe (missing));
    EXPECT_NE (UsbDeviceNodes::describe (missing), UsbDeviceNodes::describe (root));

    ASSERT_TRUE (root.getChildFile ("001").createDirectory());
    ASSERT_TRUE (root.getChildFile ("001/001").create());
    ASSERT_TRUE (root.getChildFile ("002").createDirectory());
    ASSERT_TRUE (root.getChildFile ("002/001").create());

    const auto first = UsbDeviceNodes::describe (root);
    EXPECT_EQ (UsbDeviceNodes::describe (root), first) << "nothing changed";

    struct Change { const char* what; std::function<bool()> make; };
    const Change changes[] = {
        { "a device comes", [&] { return root.getChildFile ("001/007").create(); } },
        { "its access rights change", [&] { return ::chmod (root.getChildFile ("001/007").getFullPathName().toRawUTF8(), 0666) == 0; } },
        { "it goes", [&] { return root.getChildFile ("001/007").deleteFile(); } },
        { "it comes back under a new number", [&] { return root.getChildFile ("001/008").create(); } },
        // A new node under the old name, as a device file system hands out.
        { "a device on another bus is replaced", [&]
          {
              const auto replacement = root.getChildFile ("002/.new");
              return replacement.create() && replacement.moveFileTo (root.getChildFile ("002/001"));
          } },
        { "a bus comes", [&] { return root.getChildFile ("003").createDirectory(); } },
    };

    auto before = first;
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        ASSERT_TRUE (change.make());
        const auto after = UsbDeviceNodes::describe (root);
        EXPECT_NE (after, before);
        EXPECT_EQ (UsbDeviceNodes::describe (root), after);
        before = after;
    }
}
