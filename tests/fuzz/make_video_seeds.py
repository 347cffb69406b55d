#!/usr/bin/env python3
"""Writes the seed MP4s of the video reader's fuzz target into a folder.

Made with Debian's ffmpeg when the fuzzer runs, never downloaded or
committed: a clean 2 s 320 x 180 clip, the same cut at several lengths, and
copies with damaged boxes.

    make_video_seeds.py <folder>
"""
import os
import struct
import subprocess
import sys
import tempfile


def ffmpeg(arguments, output):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"] + arguments + [output],
                   check=True)
    with open(output, "rb") as f:
        return f.read()


def clips(scratch):
    """The clean clips: sound and picture (index first, and last), picture only."""
    source = ["-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=2",
              "-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=2"]
    video = ["-c:v", "mpeg4", "-q:v", "31", "-pix_fmt", "yuv420p"]
    audio = ["-c:a", "aac", "-b:a", "24k"]
    made = {
        "clean": ffmpeg(source + video + audio + ["-movflags", "+faststart", "-f", "mp4"],
                        os.path.join(scratch, "clean.mp4")),
        "index-last": ffmpeg(source + video + audio + ["-f", "mp4"], os.path.join(scratch, "last.mp4")),
        "jpeg-frames": ffmpeg(["-f", "lavfi", "-i", "color=c=blue:s=320x180:r=10:d=2",
                               "-c:v", "mjpeg", "-q:v", "20", "-f", "mp4"], os.path.join(scratch, "jpeg.mp4")),
    }
    return made


def find(data, box):
    at = data.find(box.encode())
    return at if at >= 4 else -1


def with_u32(data, at, value):
    return data[:at] + struct.pack(">I", value & 0xFFFFFFFF) + data[at + 4:]


def damaged(name, data):
    out = {}
    for fraction in (0.02, 0.1, 0.3, 0.5, 0.8, 0.97):
        out["%s-cut-%02d" % (name, int(fraction * 100))] = data[:max(1, int(len(data) * fraction))]

    for box, size in (("moov", 0x7FFFFFF0), ("moov", 0), ("trak", 9), ("mdat", 1), ("stbl", 0xFFFFFFFF)):
        at = find(data, box)
        if at > 0:
            out["%s-%s-size-%x" % (name, box, size)] = with_u32(data, at - 4, size)

    for box, offset, value in (("stsz", 12, 0x7FFFFFFF), ("stco", 8, 0x3FFFFFFF), ("stts", 8, 0xFFFFFFFF),
                               ("stsc", 8, 0x10000000), ("stsd", 8, 0xFFFF)):
        at = find(data, box)
        if at > 0 and at + offset + 4 <= len(data):
            out["%s-%s-count" % (name, box)] = with_u32(data, at + offset, value)

    # Frame sizes over the limits, in the sample description.
    at = find(data, "stsd")
    if at > 0 and at + 48 <= len(data):
        for width, height in ((8193, 100), (8000, 6000), (65535, 65535)):
            patched = data[:at + 44] + struct.pack(">HH", width, height) + data[at + 48:]
            out["%s-size-%dx%d" % (name, width, height)] = patched

    # The index's inside scrambled with a fixed pattern.
    at = find(data, "moov")
    if at > 0:
        end = min(len(data), at - 4 + struct.unpack(">I", data[at - 4:at])[0])
        pattern = bytes(((n * 151 + 89) & 0xFF) for n in range(max(0, end - at - 4)))
        out[name + "-moov-scrambled"] = data[:at + 4] + pattern[:end - at - 4] + data[end:]
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        seeds = {}
        for name, data in clips(scratch).items():
            seeds[name] = data
            seeds.update(damaged(name, data))
    for name, data in seeds.items():
        with open(os.path.join(folder, name + ".mp4"), "wb") as f:
            f.write(data)
    print("video seeds: %d files, largest %d bytes" % (len(seeds), max(len(d) for d in seeds.values())))


if __name__ == "__main__":
    main()
