#include "engine/Mivu.h"

// Read-back steps run after each connection, in order.
void Mivu::initConnectionEvents()
{
    connectionEvents.clear();
}
