#include "engine/Mivu.h"

#include "link/QuorCommMidi.h"
#include "link/QuorCommSerial.h"

namespace
{
    std::unique_ptr<QuorComm> makeMidiLink()
    {
        auto link = std::make_unique<QuorCommMidi>();
        link->maxResends = 5;
        return link;
    }
}

// The serial link's own thread starts here, with the engine.
Mivu::Mivu() : Mivu (std::make_unique<QuorCommSerial>(), makeMidiLink()) {}

QuorCommSerial* Mivu::getSerialLink() const noexcept
{
    return dynamic_cast<QuorCommSerial*> (serialComm.get());
}

QuorCommMidi* Mivu::getMidiLink() const noexcept
{
    return dynamic_cast<QuorCommMidi*> (midiComm.get());
}
