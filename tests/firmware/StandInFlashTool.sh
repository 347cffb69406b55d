#!/bin/sh
# Stands in for the ESP32 programmer and the touch controller's bootloader
# host; its run log and exit-code queue are those of StandInState.sh.

. "$(dirname "$(readlink -f "$0")")/StandInState.sh"
code=$(next_exit_code)

echo "$(basename "$0") 1.0"
printf 'Writing at 0x00010000... (50 %%)\r'
printf 'Writing at 0x00020000... (100 %%)\n'
if [ "$code" -ne 0 ]; then
    echo "A fatal error occurred: Failed to connect"
    exit "$code"
fi
echo "Hash of data verified."
exit 0
