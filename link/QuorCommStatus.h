#pragma once

// What a link reports through QuorComm::statusCallback. Only responseTimeout
// carries an argument (the unanswered frame's sequence number on serial).
enum QuorCommStatus : int
{
    idle            = 0,
    openRequested   = 1,
    opening         = 2,
    openingSuccess  = 3,
    openingFailed   = 4,
    closeRequested  = 5,
    closing         = 6,
    closingSuccess  = 7,
    // 8 is not used.
    responseTimeout = 9,
    fallbackReply   = 10
};
