#!/bin/sh
# Stands in for the ESP32 programmer and the touch controller's bootloader
# host. State lives beside the copy of this script, as for the dfu-util
# stand-in: argv.log (one line per run, arguments joined by tabs), starts.log,
# and exit-codes (a queue, one a line; none left: 0).

state="$(dirname "$(readlink -f "$0")")"
date +%s%N >> "$state/starts.log"
(
    first=1
    for argument in "$@"; do
        if [ $first -eq 1 ]; then first=0; else printf '\t'; fi
        printf '%s' "$argument"
    done
    printf '\n'
) >> "$state/argv.log"

code=0
if [ -s "$state/exit-codes" ]; then
    code=$(head -n 1 "$state/exit-codes")
    sed -i 1d "$state/exit-codes"
fi

echo "$(basename "$0") 1.0"
printf 'Writing at 0x00010000... (50 %%)\r'
printf 'Writing at 0x00020000... (100 %%)\n'
if [ "$code" -ne 0 ]; then
    echo "A fatal error occurred: Failed to connect"
    exit "$code"
fi
echo "Hash of data verified."
exit 0
