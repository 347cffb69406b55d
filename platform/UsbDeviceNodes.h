#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The USB devices the system offers, as their device nodes stand. On Linux
// these are /dev/bus/usb/<bus>/<device>: a device that comes, goes or comes
// back (a re-enumeration takes a new number) changes the set of nodes, and a
// change of its access rights or owner changes the node's status time.
namespace UsbDeviceNodes
{
    juce::File defaultRoot();

    // A text that differs whenever a node below the root was added, removed,
    // replaced or had its mode, owner or status time changed; a root that
    // does not exist gives a text of its own. Any thread.
    std::string describe (const juce::File& root);
}
