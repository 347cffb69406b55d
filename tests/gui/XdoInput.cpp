#include "tests/gui/XdoInput.h"

#include "tests/gui/JuceXConnection.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/PumpUntil.h"

namespace mivutest::xdo
{
    namespace
    {
        juce::String coordinate (int value) { return juce::String (value); }

        // No --sync: it waits for the pointer to move, which never comes when
        // it is already there. The server keeps the order of the events anyway.
        void addMove (juce::StringArray& args, juce::Point<int> p)
        {
            args.addArray ({ "mousemove", coordinate (p.x), coordinate (p.y) });
        }
    }

    bool available()
    {
        juce::ChildProcess probe;
        return probe.start ("xdotool version", juce::ChildProcess::wantStdOut) && probe.waitForProcessToFinish (10000)
            && probe.getExitCode() == 0;
    }

    bool run (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);

        // What JUCE asked of the server so far (a move, a map, a paint) is
        // carried out before the input: a user acts on what is on screen,
        // and a move of ours still in Xlib's buffer would undo xdotool's.
        syncJuceConnection();

        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return false;

        // The message loop keeps running: JUCE reads each event as it comes.
        if (! pumpUntilWithX ([&] { return ! process.isRunning(); }, 20000))
        {
            process.kill();
            return false;
        }

        // A round of the loop with a nudge after the last event makes JUCE
        // read whatever the server still queued for it.
        pumpForWithX (60);
        return process.getExitCode() == 0;
    }

    bool moveTo (juce::Point<int> point)
    {
        juce::StringArray args;
        addMove (args, point);
        return run (args);
    }

    bool click (juce::Point<int> point, int button)
    {
        juce::StringArray args;
        addMove (args, point);
        args.addArray ({ "click", juce::String (button) });
        return run (args);
    }

    bool dragThrough (juce::Point<int> from, const juce::Array<juce::Point<int>>& points)
    {
        juce::StringArray args;
        addMove (args, from);
        args.addArray ({ "mousedown", "1" });

        for (auto p : points)
            addMove (args, p);

        args.addArray ({ "mouseup", "1" });
        return run (args);
    }

    bool drag (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        juce::Array<juce::Point<int>> points;
        steps = juce::jmax (1, steps);

        for (int i = 1; i <= steps; ++i)
            points.add ({ from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });

        return dragThrough (from, points);
    }

    bool key (const juce::String& keys) { return run ({ "key", "--clearmodifiers", keys }); }
    bool keyDown (const juce::String& keys) { return run ({ "keydown", keys }); }
    bool keyUp (const juce::String& keys) { return run ({ "keyup", keys }); }
}
