#pragma once

#include <cstddef>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace mivubench
{
    // Opens the peer's end of the pty raw, one byte at a time; -1 on failure.
    inline int openRawPty (const char* path)
    {
        const int fd = ::open (path, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return -1;

        termios t {};
        ::tcgetattr (fd, &t);
        ::cfmakeraw (&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr (fd, TCSANOW, &t);
        return fd;
    }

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
