#include "platform/SerialSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SerialSpeed::set (int descriptor, juce::uint32 baudRate)
{
    if (descriptor < 0 || baudRate == 0)
        return false;

    struct termios2 attributes {};

    if (ioctl (descriptor, TCGETS2, &attributes) != 0)
        return false;

    attributes.c_cflag &= ~(tcflag_t) (CBAUD | (CBAUD << IBSHIFT));
    attributes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    attributes.c_ispeed = baudRate;
    attributes.c_ospeed = baudRate;

    return ioctl (descriptor, TCSETS2, &attributes) == 0;
}

bool SerialSpeed::get (int descriptor, juce::uint32& inputSpeed, juce::uint32& outputSpeed)
{
    if (descriptor < 0)
        return false;

    struct termios2 attributes {};

    if (ioctl (descriptor, TCGETS2, &attributes) != 0)
        return false;

    inputSpeed = attributes.c_ispeed;
    outputSpeed = attributes.c_ospeed;
    return true;
}
