#!/bin/sh
# Stands in for the ESP32 programmer and the touch controller's bootloader
# host; its run log and exit-code queue are those of StandInState.sh. Beside
# the copy, "run-seconds" makes each run take that long, "hang" makes it never
# end (holding its output open, or with "closed" in it, closing it first),
# and ends.log gets the time each run ended, in nanoseconds.

. "$(dirname "$(readlink -f "$0")")/StandInState.sh"
code=$(next_exit_code)

echo "$(basename "$0") 1.0"
if [ -e "$state/hang" ]; then
    if [ "$(cat "$state/hang")" = "closed" ]; then
        exec >/dev/null 2>&1
    fi
    sleep 600
fi
[ -s "$state/run-seconds" ] && sleep "$(cat "$state/run-seconds")"
printf 'Writing at 0x00010000... (50 %%)\r'
printf 'Writing at 0x00020000... (100 %%)\n'
if [ "$code" -ne 0 ]; then
    echo "A fatal error occurred: Failed to connect"
    date +%s%N >> "$state/ends.log"
    exit "$code"
fi
echo "Hash of data verified."
date +%s%N >> "$state/ends.log"
exit 0
