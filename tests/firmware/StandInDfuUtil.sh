#!/bin/sh
# Prints what dfu-util 0.11 prints for "dfu-util -l" in the situation named by
# MIVU_STANDIN_DFU_CASE: device, none, denied, usb-error, runtime, other-dfu,
# no-newline, crlf, crash, hang (lists a device, then never ends), and
# fd-check (says whether descriptor MIVU_STANDIN_DFU_FD is open in it).

if [ "$#" -ne 1 ] || [ "$1" != "-l" ]; then
    echo "dfu-util: invalid arguments: $*" >&2
    echo "Usage: dfu-util [options] ..." >&2
    exit 64
fi

cat <<'BANNER'
dfu-util 0.11

Copyright 2005-2009 Weston Schmidt, Harald Welte and OpenMoko Inc.
Copyright 2010-2021 Tormod Volden and Stefan Schmidt
This program is Free Software and has ABSOLUTELY NO WARRANTY
Please report bugs to http://sourceforge.net/p/dfu-util/tickets/

BANNER

stm32_lines() {
    prefix='Found DFU: [0483:df11] ver=2200, devnum=9, cfg=1, intf=0, path="1-4", '
    printf '%salt=3, name="@Device Feature/0xFFFF0000/01*004 e", serial="STM32FxSTM32"%b' "$prefix" "$1"
    printf '%salt=2, name="@OTP Memory /0x1FFF7000/01*0001Ke", serial="STM32FxSTM32"%b' "$prefix" "$1"
    printf '%salt=1, name="@Option Bytes   /0x1FFF0000/01*044 e", serial="STM32FxSTM32"%b' "$prefix" "$1"
    printf '%salt=0, name="@Internal Flash   /0x08000000/0512*0002Kg", serial="STM32FxSTM32"' "$prefix"
}

case "$MIVU_STANDIN_DFU_CASE" in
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
        echo "stand-in: unknown case '$MIVU_STANDIN_DFU_CASE'" >&2
        exit 1 ;;
esac
exit 0
