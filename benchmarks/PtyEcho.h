#pragma once

#include <cstddef>
#include <unistd.h>

namespace mivubench
{
    // Writes one frame to the pty and reads the echo of it back: the floor
    // that any round trip over the same pty pair can approach.
    inline bool writeAndReadEcho (int fd, const unsigned char* frame, std::size_t size, unsigned char* back)
    {
        if (::write (fd, frame, size) != (ssize_t) size)
            return false;

        std::size_t got = 0;
        while (got < size)
        {
            const auto n = ::read (fd, back + got, size - got);
            if (n <= 0)
                return false;
            got += (std::size_t) n;
        }
        return true;
    }
}
