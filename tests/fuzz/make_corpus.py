#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

Run it again after changing a seed; the files it writes are committed.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))


def crc16_arc(data):
    value = 0
    for byte in data:
        value ^= byte
        for _ in range(8):
            value = (value >> 1) ^ 0xA001 if value & 1 else value >> 1
    return value


def frame(payload, sequence=0, version=2):
    start = bytes([0x82, 0x01]) if version == 2 else bytes([0x2D, 0x3E])
    head = start + bytes([sequence, len(payload) >> 8, len(payload) & 0xFF]) + bytes(payload)
    crc = crc16_arc(head)
    return head + bytes([crc >> 8, crc & 0xFF])


def pack7(data):
    out = bytearray()
    for start in range(0, len(data), 7):
        group = data[start:start + 7]
        bits = int.from_bytes(bytes(group) + bytes(7 - len(group)), "little")
        pieces = [(bits >> (7 * i)) & 0x7F for i in range(8)]
        out += bytes(pieces if len(group) == 7 else pieces[:len(group) + 1])
    return bytes(out)


def sysex(frame_bytes, version=2):
    return bytes([0xF0]) + (b"\x00" if version == 2 else b"") + pack7(frame_bytes) + b"\xF7"


def nibbles(frame_bytes):
    return bytes([0xF0]) + b"".join(bytes([b >> 4, b & 0x0F]) for b in frame_bytes) + b"\xF7"


command = bytes([0x02, 0x01, 0x00, 0x01])
v2 = frame(command, 0, 2)
v1 = frame(command, 5, 1)

# The documented examples, so the seeds agree with the device's wire format.
assert v2 == bytes.fromhex("82010000040201000112D9"), v2.hex()
assert v1 == bytes.fromhex("2D3E050004020100 01B176".replace(" ", "")), v1.hex()
assert sysex(v2) == bytes.fromhex("F00002030000404040000002 48480DF7".replace(" ", ""))
assert nibbles(v2) == bytes.fromhex("F00802000100000000000400020001000000010102 0D09F7".replace(" ", ""))

long_payload = bytes((i * 37 + 11) & 0xFF for i in range(1024))
ten_byte_v2 = frame(bytes([0x03, 0x00, 0x05]), 9, 2)
bad_crc = bytearray(v2)
bad_crc[-1] ^= 0x5A
zero_length = bytes([0x82, 0x01, 0x07, 0x00, 0x00])
oversized = bytes([0x2D, 0x3E, 0x01, 0x04, 0x01]) + bytes(range(256)) * 4 + b"\x12\x34"

corpora = {
    "FrameParserFuzzer": {
        "v2-command": v2,
        "v1-command": v1,
        "v1-then-v2": v1 + v2,
        "garbage-then-frame": b"\x00\xff\x82\x02\x2d\x00" + v2,
        "split-half-frame": v2[:6],
        "bad-crc-then-good": bytes(bad_crc) + v1,
        "zero-length-then-good": zero_length + v2,
        "double-start-byte": b"\x2d" + v1,
        "largest-payload": frame(long_payload, 200, 2),
        "oversized-length": oversized + v2,
    },
    "MidiSysExFuzzer": {
        "v2-command-sysex": sysex(v2),
        "v1-command-sysex": sysex(v1, 1),
        "v2-ten-byte-frame-sysex": sysex(ten_byte_v2),
        "v2-command-nibbles": nibbles(v2),
        "empty-sysex": b"\xF0\xF7",
        "marker-only-sysex": b"\xF0\x00\xF7",
        "bad-crc-sysex": sysex(bytes(bad_crc)),
        "two-frames-one-sysex": sysex(v2 + v1),
        "largest-payload-sysex": sysex(frame(long_payload, 17, 2)),
        "note-on": b"\x90\x3C\x64",
        # Past the 8-bit group counts: 1785 bytes make a frame of 1792 to
        # send, and 2048 packed bytes one message too long to unpack.
        "frame-too-long-to-send": bytes((i * 13) & 0x7F for i in range(1785)),
        "sysex-too-long-to-unpack": b"\xF0" + bytes((i * 5) & 0x7F for i in range(2048)) + b"\xF7",
    },
}


# The engine fuzzer's input: a setup byte (bit 0: wait for the system
# information; the bits above: which work is queued first), then answers of
# [sequence choice][length][payload]; choice 0 answers the frame in flight.
def answers(setup, *payloads, choice=0):
    out = bytearray([setup])
    for payload in payloads:
        out += bytes([choice, len(payload)]) + bytes(payload)
    return bytes(out)


def setup(work):
    return work << 1


ack = bytes([0x01, 0x00, 0x00])


def get_reply(group, ident, data=b""):
    return bytes([0x02, group, ident >> 8, ident & 0xFF]) + bytes(data)


blob_block = bytes((i * 7 + 3) & 0xFF for i in range(200))
corpora["EnginePayloadFuzzer"] = {
    "ack-of-transport-request": answers(setup(1), ack),
    "transport-state-reply": answers(setup(1), get_reply(7, 1, [3])),
    "looper-checksums-reply": answers(setup(2), get_reply(3, 20, bytes(range(16)))),
    "error-ack": answers(setup(1), bytes([0x01, 0x01, 0x02])),
    "later-ack": answers(setup(1), ack, choice=0xF1),
    "earlier-ack-then-right-one": answers(setup(1), ack, choice=0xE0) + bytes([0, 3]) + ack,
    "system-info-reply": answers(1, get_reply(1, 1, [1, 4, 2, 0x01, 0x08])),
    "system-info-wrong-length": answers(1, get_reply(1, 1, [1, 4])),
    "blob-push-acks-and-status": answers(setup(3), ack, ack, ack, get_reply(1, 10, [2])),
    "blob-push-busy-then-failed": answers(setup(3), ack, ack, ack, get_reply(1, 10, [0]), get_reply(1, 10, [1])),
    "blob-pull-data": answers(setup(4), ack, ack, get_reply(1, 18, [2]), get_reply(1, 16, blob_block),
                              get_reply(1, 16)),
    "preset-pieces-replies": answers(setup(5), ack, get_reply(3, 27, b"Sub Bass\x00"), ack, ack,
                                     get_reply(1, 18, [2]), get_reply(1, 16, bytes(12) + blob_block[:177]),
                                     get_reply(1, 16)),
    "song-name-reply": answers(setup(8), get_reply(1, 6, b"MV2A0042731\x00"), get_reply(3, 21, b"Night Drive")),
    "seeker-version": answers(setup(11), get_reply(1, 12, [7]), ack),
    "unknown-type": answers(setup(0), bytes([0x09, 0x01, 0x02])),
}

assert len(sysex(ten_byte_v2)) == 15

for target, seeds in corpora.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{target}: {len(seeds)} seeds in {os.path.relpath(folder)}", file=sys.stderr)
