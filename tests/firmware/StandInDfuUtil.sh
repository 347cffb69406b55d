#!/bin/sh
# Stands in for dfu-util 0.11. State lives beside the copy of this script:
# the run log and exit-code queue of StandInState.sh (the codes are taken by
# the option-byte and download runs), and
#   listing-case the case of "dfu-util -l" (else MIVU_STANDIN_DFU_CASE)
#   received/    a copy of every file downloaded with -D, numbered in order
# Listing cases: device, none, denied, usb-error, runtime, other-dfu,
# no-newline, crlf, crash, hang (lists a device, then never ends), and
# fd-check (says whether descriptor MIVU_STANDIN_DFU_FD is open in it).
# "-U file" writes 44 option bytes to the file; "-D file" records the file and
# prints download progress with carriage returns as the real tool does.

. "$(dirname "$(readlink -f "$0")")/StandInState.sh"

banner() {
cat <<'BANNER'
dfu-util 0.11

Copyright 2005-2009 Weston Schmidt, Harald Welte and OpenMoko Inc.
Copyright 2010-2021 Tormod Volden and Stefan Schmidt
This program is Free Software and has ABSOLUTELY NO WARRANTY
Please report bugs to http://sourceforge.net/p/dfu-util/tickets/

BANNER
}

if [ "$#" -eq 1 ] && [ "$1" = "-l" ]; then
    listing="$MIVU_STANDIN_DFU_CASE"
    [ -s "$state/listing-case" ] && listing=$(cat "$state/listing-case")
    banner

    stm32_lines() {
        prefix='Found DFU: [0483:df11] ver=2200, devnum=9, cfg=1, intf=0, path="1-4", '
        printf '%salt=3, name="@Device Feature/0xFFFF0000/01*004 e", serial="STM32FxSTM32"%b' "$prefix" "$1"
        printf '%salt=2, name="@OTP Memory /0x1FFF7000/01*0001Ke", serial="STM32FxSTM32"%b' "$prefix" "$1"
        printf '%salt=1, name="@Option Bytes   /0x1FFF0000/01*044 e", serial="STM32FxSTM32"%b' "$prefix" "$1"
        printf '%salt=0, name="@Internal Flash   /0x08000000/0512*0002Kg", serial="STM32FxSTM32"' "$prefix"
    }

    case "$listing" in
        device)
            stm32_lines '\n'; printf '\n' ;;
        none)
            ;;
        denied)
            echo "dfu-util: Cannot open DFU device 0483:df11 found on devnum 9 (LIBUSB_ERROR_ACCESS)" >&2 ;;
        usb-error)
            echo "dfu-util: unable to initialize libusb: LIBUSB_ERROR_OTHER" >&2
            exit 74 ;;
        runtime)
            echo 'Found Runtime: [0483:5740] ver=0200, devnum=11, cfg=1, intf=3, path="1-4", alt=0, name="UNKNOWN", serial="207B36A05453"' ;;
        other-dfu)
            echo 'Found DFU: [1209:2003] ver=0100, devnum=5, cfg=1, intf=0, path="1-2", alt=1, name="@Option Bytes /0x1FFF0000/01*044 e", serial="0123456789"'
            echo 'Found DFU: [1209:2003] ver=0100, devnum=5, cfg=1, intf=0, path="1-2", alt=0, name="@Internal Flash /0x08000000/0512*0002Kg", serial="0123456789"' ;;
        no-newline)
            stm32_lines '\n' ;;
        crlf)
            stm32_lines '\r\n'; printf '\r\n' ;;
        crash)
            stm32_lines '\n'; printf '\n'
            kill -SEGV $$ ;;
        hang)
            stm32_lines '\n'; printf '\n'
            exec sleep 600 ;;
        fd-check)
            if [ -e "/proc/$$/fd/$MIVU_STANDIN_DFU_FD" ]; then echo "descriptor open"; else echo "descriptor closed"; fi ;;
        *)
            echo "stand-in: unknown case '$listing'" >&2
            exit 1 ;;
    esac
    exit 0
fi

upload=""
download=""
while [ "$#" -gt 0 ]; do
    case "$1" in
        -d|-a|-s) [ "$#" -ge 2 ] || { echo "dfu-util: option $1 needs a value" >&2; exit 64; }; shift 2 ;;
        -U) [ "$#" -ge 2 ] || exit 64; upload="$2"; shift 2 ;;
        -D) [ "$#" -ge 2 ] || exit 64; download="$2"; shift 2 ;;
        *)
            echo "dfu-util: invalid arguments: $*" >&2
            echo "Usage: dfu-util [options] ..." >&2
            exit 64 ;;
    esac
done

banner
code=$(next_exit_code)

if [ -n "$upload" ]; then
    echo "Opening DFU capable USB device..."
    if [ "$code" -ne 0 ]; then
        echo "dfu-util: Error during upload" >&2
        exit "$code"
    fi
    head -c 44 /dev/zero | tr '\0' '\252' > "$upload"
    echo "Upload done."
    exit 0
fi

if [ -n "$download" ]; then
    echo "Opening DFU capable USB device..."
    if [ "$code" -ne 0 ]; then
        echo "dfu-util: Error during download get_status" >&2
        exit "$code"
    fi
    mkdir -p "$state/received"
    count=$(ls "$state/received" | wc -l)
    cp "$download" "$state/received/$((count + 1))-$(basename "$download")"
    size=$(wc -c < "$download")
    printf 'Erase   \t[=========================] 100%%\r'
    printf 'Download\t[==========               ]  40%%\r'
    printf 'Download\t[=========================] 100%%     %8d bytes\n' "$size"
    echo "Download done."
    echo "File downloaded successfully"
    exit 0
fi

echo "dfu-util: You need to specify one of -D or -U" >&2
exit 64
