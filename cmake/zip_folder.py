#!/usr/bin/env python3
"""Zips a folder so that the same files always give the same bytes.

  zip_folder.py <folder> <output.zip>

Entries go in sorted path order, each with a fixed date, fixed permissions
and no extra fields, so neither the checkout's time stamps nor its file
system show in the archive. The output is only replaced when it changes.
"""

import io
import os
import sys
import zipfile

FIXED_DATE = (2020, 1, 1, 0, 0, 0)


def archive_bytes(folder):
    paths = []
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if not name.startswith("."):
                full = os.path.join(root, name)
                paths.append(os.path.relpath(full, folder).replace(os.sep, "/"))
    paths.sort()

    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for path in paths:
            info = zipfile.ZipInfo(path, date_time=FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            with open(os.path.join(folder, path), "rb") as source:
                archive.writestr(info, source.read())
    return buffer.getvalue()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, output = sys.argv[1], sys.argv[2]
    data = archive_bytes(folder)
    try:
        with open(output, "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    temporary = output + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
