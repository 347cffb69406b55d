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



# The file readers' seeds beside the fixtures copied from their tests.
import io
import stat
import warnings
import zipfile

# The link seed names one entry twice on purpose.
warnings.filterwarnings("ignore", "Duplicate name")


def hex_record(kind, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper() + "\n"


def hex_image(runs):
    text, upper = "", None
    for start, data in runs:
        for offset in range(0, len(data), 16):
            address = start + offset
            if address >> 16 != upper:
                upper = address >> 16
                text += hex_record(4, 0, [upper >> 8, upper & 0xFF])
            text += hex_record(0, address & 0xFFFF, data[offset:offset + 16])
    return (text + ":00000001FF\n").encode()


main_flash = bytes((i * 7) & 0xFF for i in range(48))
marker = b"MIVU"


def bundle(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data, link in entries:
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = ((stat.S_IFLNK | 0o777) if link else (stat.S_IFREG | 0o644)) << 16
            archive.writestr(info, data)
    return out.getvalue()


good_hex = hex_image([(0x08000000, main_flash), (0x0800FFF0, marker)])


def feed(*items, utility=""):
    body = "".join(
        f'<item><title>{v}</title><pubDate>2024-0{i + 1}-02T10:00:00Z</pubDate>'
        f'<releaseNotesLink>https://example.invalid/notes/{v}</releaseNotesLink>'
        f'<enclosure url="https://example.invalid/fw/{v}.zip" version="{v}" length="1234" sha256="{"ab" * 32}"/></item>'
        for i, v in enumerate(items))
    return f'<?xml version="1.0" encoding="utf-8"?><rss version="2.0"><channel><title>Mivu</title>{utility}{body}</channel></rss>'.encode()


def analytics(*events):
    body = "".join(
        f'<google_analytics_event name="{name}" type="{kind}" timestamp="{stamp}" user_id="0123456700000000">'
        f'<parameters group="public"{extra}/><user_properties group="public"/></google_analytics_event>'
        for name, kind, stamp, extra in events)
    return f'<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<events>{body}</events>\r\n'.encode()


def preset_seed(path):
    with open(os.path.join(here, "..", "content", "fixtures", path), "rb") as f:
        return f.read()


factory_shape = preset_seed("factory-shape.mivupreset")
# Faults found by the targets, kept as seeds: a stray UTF-8 lead byte, and a
# processing instruction with text after it inside an element.
malformed_preset = factory_shape.replace(b'description="Warm kit"', b'description="Warm \xbb\xf0kit"', 1)
instruction_preset = factory_shape.replace(b"<ModifierList/>", b"<ModifierList/><?note?>text", 1)
assert malformed_preset != factory_shape and instruction_preset != factory_shape

corpora.update({
    "IntelHexFuzzer": {
        "image-with-marker": good_hex,
        "image-crlf": good_hex.replace(b"\n", b"\r\n"),
        "no-end-record": good_hex[:-12],
        "start-and-segment-records": hex_record(3, 0, [0, 0, 0, 0]).encode() + hex_record(5, 0, [8, 0, 0, 0]).encode()
                                     + hex_record(2, 0, [0, 0]).encode() + good_hex,
        "data-across-64k": hex_image([(0x0800FFF8, bytes(range(16)))]),
    },
    "FirmwareBundleFuzzer": {
        "hex-and-esp32": bundle([("firmware.hex", good_hex, False), ("esp32.bin", bytes(64), False)]),
        "folder-entry": bundle([("sub/", b"", False), ("sub/touch.cyacd", b":0011\n", False), ("top.hex", good_hex, False)]),
        "escaping-name": bundle([("../escaped.hex", good_hex, False)]),
        "absolute-name": bundle([("/tmp/absolute.hex", good_hex, False)]),
        "link-alone": bundle([("firmware.hex", "../untouchable.hex", True)]),
        # A name that is no UTF-8: a lead byte without its continuation.
        "malformed-entry-name": bundle([("Xirmware.hex", good_hex, False)]).replace(b"Xirmware", b"\xf0irmware"),
        "link-then-file": bundle([("untouched.hex", "../untouchable.hex", True), ("untouched.hex", good_hex, False)]),
        "hidden-file": bundle([(".hidden.hex", good_hex, False)]),
        "empty-archive": bundle([]),
    },
    "UpdateFeedFuzzer": {
        "three-versions": feed("1.2.0", "1.10.0", "1.9.3",
                               utility='<utility path="dfu-util.zip" sha256="' + "cd" * 32 + '"/>'),
        "mixed-lengths": feed("2.0", "1.2.3", "1.0"),
        "dashes-and-zeros": feed("-.-.-", "0.0.0", "1.0.0"),
        "large-parts": feed("4294967295.1", "2147483647.1", "1.1"),
        "no-items": feed(),
        "not-xml": b"<html><body>captive portal",
        "item-without-version-between": feed("1.0.0", "", "2.0.0"),
        "instruction-inside": feed("1.0.0").replace(b"<title>Mivu</title>", b"<title>Mivu<?x?>t</title>"),
        "malformed-utf8": feed("1.0.0").replace(b"Mivu", b"M\xf0ivu"),
    },
    "AnalyticsFileFuzzer": {
        "two-events": analytics(("sessionStart", 1, "-294967296", ""), ("screenView", 3, "1234", ' screenView="home"')),
        "no-events": analytics(),
        "foreign-document": b'<?xml version="1.0"?><settings a="1"/>',
        "malformed-utf8": analytics(("sessionStart", 1, "5", ""), ("screenView", 3, "1234", ' screenView="h\xdeome"')),
        "instruction-inside": analytics(("sessionStart", 1, "5", "")).replace(b"<events>", b"<events><?x?>text"),
        "cut-off": analytics(("sessionEnd", 2, "99", ' sessionDurtaion="12.5"'))[:120],
    },
    "SettingsFileFuzzer": {
        "settings": b'<?xml version="1.0" encoding="UTF-8"?>\n<MivuApp><MivuAppProperties lastLoop="" lastPreset=""'
                    b' WelcomeScreenActive="1" commType="SerialCommType" UserUUID="0123-4567"/></MivuApp>\n',
        "missing-child": b'<?xml version="1.0" encoding="UTF-8"?>\n<MivuApp version="3"/>\n',
        "other-root": b'<Other><MivuAppProperties commType="MidiCommType"/></Other>',
        "cut-off": b'<?xml version="1.0" encoding="UTF-8"?>\n<MivuApp><MivuAppPro',
        "empty": b"",
        "malformed-utf8": b'<?xml version="1.0" encoding="UTF-8"?>\n<MivuApp><MivuAppProperties lastLoop="\xf0x"/></MivuApp>\n',
    },
    "TutorialIndexFuzzer": {
        "two-tutorials": b'<?xml version="1.0" encoding="UTF-8"?>\n<Tutorials><Tutorial name="Pads" video="pads.mp4"'
                         b' preview="pads.png"/><Tutorial name="Looper" video="looper.mp4" preview="looper.png"/></Tutorials>\n',
        "no-children": b"<Tutorials/>",
        "text-between": b"<Tutorials> words <Tutorial name=\"a\"/> more </Tutorials>",
        "instruction-inside": b"<Tutorials><?x?>t<Tutorial name=\"a\"/></Tutorials>",
        "malformed-utf8": b"<Tutorials><Tutorial name=\"\xf0a\"/></Tutorials>",
    },
    "PresetFileFuzzer": {
        "malformed-utf8": malformed_preset,
        "instruction-inside": instruction_preset,
    },
    "SongFileFuzzer": {
        "instruction-inside": b'<?xml version="1.0" encoding="UTF-8"?>\n<SongEntry name="S"><?x?>t<Mode name="Bass"/></SongEntry>\n',
    },
})


# The library limits (4 MB, 16384 elements, 1024 attributes to an element,
# 256 levels): a seed at and one past each, and texts the readers take in
# one pass or tell cut short. LibraryXmlFuzzer.options lets inputs reach them.
def attributes(root, count, extra=b""):
    return b"<" + root + b"".join(b' a%d="%d"' % (i, i) for i in range(count)) + extra + b"/>"


def nested(depth):
    return b"<a>" * depth + b"</a>" * depth


cut_song = '<?xml version="1.0" encoding="UTF-8"?>\n<SongEntry name="Cut" note="clef \U0001D11E here"/>\n'.encode()
cut_song = cut_song[:cut_song.index("\U0001D11E".encode()) + 2]
corpora["LibraryXmlFuzzer"] = {
    "attributes-at-limit": attributes(b"SynthPatch", 1024),
    "attributes-past-limit": attributes(b"SynthPatch", 1025),
    "many-attributes-one-twice": attributes(b"SynthPatch", 100, b' a7="again"'),
    "many-attributes-with-references": attributes(b"SynthPatch", 100, b" n='&amp;&#x1F3B9;&lt;'"),
    "elements-at-limit": b"<Song>" + b"<a/>" * 16383 + b"</Song>",
    "elements-past-limit": b"<Song>" + b"<a/>" * 16384 + b"</Song>",
    "depth-at-limit": nested(256),
    "depth-past-limit": nested(257),
    "cut-inside-character": cut_song,
}
corpora["SongFileFuzzer"].update({
    "attributes-past-limit": attributes(b'SongEntry name="Other"', 1100, b' tempo="120.0"'),
    "many-attributes": attributes(b'SongEntry name="Other"', 300, b' tempo="120.0"'),
    "cut-inside-character": cut_song,
})
corpora["PresetFileFuzzer"].update({
    "many-attributes": factory_shape.replace(b"<PresetEntry ", attributes(b"PresetEntry", 300)[:-2] + b" ", 1),
    "elements-past-limit": b'<PresetEntry name="Wide">' + b"<a/>" * 16400 + b"</PresetEntry>",
})


def gif(screen_width, screen_height, blocks):
    return (b"GIF89a" + screen_width.to_bytes(2, "little") + screen_height.to_bytes(2, "little")
            + b"\x00\x00\x00" + blocks + b";")


def gif_descriptor(width, height):
    return (b"," + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little")
            + b"\x00\x02\x01\x2c\x00")


# The poster size check: a GIF's image descriptor, not its screen, is its size.
corpora["TutorialPosterFuzzer"] = {
    "gif-small": gif(16, 16, gif_descriptor(32, 8)),
    "gif-huge-image-small-screen": gif(16, 16, gif_descriptor(60000, 60000)),
    "gif-after-comment": gif(16, 16, b"!\xfe\x02hi\x00" + gif_descriptor(5, 6)),
    "gif-hidden-behind-empty-control-block": gif(16, 16, b"!\xf9\x00," + gif_descriptor(2, 2)[1:].ljust(44, b"p")
                                                 + b"\x00" + gif_descriptor(3, 4)),
    "gif-stray-bytes": gif(16, 16, b"xyz" + gif_descriptor(7, 3)),
    "png-header": bytes.fromhex("89504e470d0a1a0a0000000d49484452000000100000000808020000004b6d29dc"),
    "jpeg-frame-after-app0": bytes.fromhex("ffd8ffe000104a46494600010100000100010000"
                                           "ffc0001108000800100301220002110103110100ffd9"),
}

for target, seeds in corpora.items():
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{target}: {len(seeds)} seeds in {os.path.relpath(folder)}", file=sys.stderr)
