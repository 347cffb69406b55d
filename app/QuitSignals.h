#pragma once

#include <functional>

// SIGTERM (the desktop ending the session) and SIGHUP (its terminal gone)
// turned into a call on the message thread. The handler itself only writes
// a byte into a pipe that the message loop watches.
class QuitSignals
{
public:
    // Installs the handlers; onSignal runs on the message thread after a
    // signal (once for signals that arrive together).
    explicit QuitSignals (std::function<void()> onSignal);

    // Puts the default actions back and stops watching.
    ~QuitSignals();

    bool isInstalled() const noexcept { return readEnd >= 0; }

private:
    std::function<void()> onSignal;
    int readEnd = -1;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
