#pragma once

#include <functional>

namespace mivutest
{
    // Runs the message loop until the condition holds or the time limit passes.
    // Returns the condition's final value.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs);

    // Runs the message loop for the given time.
    void pumpFor (int milliseconds);
}
