#!/usr/bin/env python3
"""Appends a payload to an installer executable as the trailer it reads:

    [padding] "TRN" payload L

with L the payload's length as 4 bytes, little-endian. The padding (zero
bytes in front of the magic, which the reader never looks at) makes the
trailer end on an 8-byte boundary: a signing tool pads an unaligned file
before it appends the certificate table, and a full package counts only when
its trailer ends exactly where that table starts.

usage: append_payload.py EXECUTABLE PAYLOAD OUT
"""
import struct
import sys

MAGIC = b"TRN"
# The alignment of the certificate table in a signed image.
CERTIFICATE_TABLE_ALIGNMENT = 8


def with_trailer(image: bytes, payload: bytes) -> bytes:
    trailer_length = len(MAGIC) + len(payload) + 4
    padding = -(len(image) + trailer_length) % CERTIFICATE_TABLE_ALIGNMENT
    return image + b"\0" * padding + MAGIC + payload + struct.pack("<I", len(payload))


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(argv[1], "rb") as f:
        image = f.read()
    with open(argv[2], "rb") as f:
        payload = f.read()
    with open(argv[3], "wb") as f:
        f.write(with_trailer(image, payload))


if __name__ == "__main__":
    main(sys.argv)
