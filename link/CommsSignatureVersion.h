#pragma once

// Start bytes of a frame: version 1 is 2D 3E, version 2 is 82 01. Stored as an
// int; the engine keeps 0 for "use the connection's own version".
enum CommsSignatureVersion : int
{
    version1 = 1,
    version2 = 2
};
