#pragma once

#include "foundation/WatchdogTimer.h"

#include <functional>

namespace mivutest
{
    // Notes how many requests had gone out when a wait's time limit was first
    // seen to run out, so a test can tell "the wait ended at the next reply"
    // from "the wait went on for another limit" by counting requests, not
    // by how long a busy machine took. Looked at from a wait's condition on
    // the message thread, where the limit's callback runs.
    class LimitExpiry
    {
    public:
        LimitExpiry (const WatchdogTimer& timerToWatch, std::function<int()> requestsSoFar)
            : timer (timerToWatch), requests (std::move (requestsSoFar))
        {
        }

        // An expiry counts once the limit has been seen running: a limit
        // left expired by an earlier wait is not this one's.
        void look()
        {
            const bool expired = timer.timedOut;

            if (! expired)
                seenRunning = true;
            else if (seenRunning && requestsAtExpiry < 0)
                requestsAtExpiry = requests();
        }

        // -1 when the limit was never seen running and then expired (a
        // thread held up for the whole limit): nothing can be told then.
        int requestsAtExpiry = -1;

    private:
        const WatchdogTimer& timer;
        std::function<int()> requests;
        bool seenRunning = false;
    };
}
