#pragma once

namespace mivutest
{
    // An X round trip on JUCE's own connection to the server: once it
    // returns, the server has carried out every request JUCE made before,
    // a peer's blit of its last paint and a GL buffer swap among them.
    void syncJuceConnection();
}
