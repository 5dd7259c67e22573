#!/usr/bin/env python3
"""Writes the sample's resource packs into a folder: the 100 percent pack,
one pack per language and the four scale packs, each followed by a ".info"
file. The contents are small and fixed, so that every build makes the same
bytes and the digests taken from them stay valid.

usage: make_resource_packs.py LANGUAGES_FILE OUT_DIR
"""
import os
import sys

# The list of packs is the installer's own.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop",
                                "windows", "installer", "common"))
from downloadable_resources import packs  # noqa: E402


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    languages_file, out = argv[1:]
    for pack in packs(languages_file):
        path = os.path.join(out, *pack.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(f"sample resource pack {pack}\n".encode() * 16)
        with open(path + ".info", "wb") as f:
            f.write(f"{pack}\nsample\n".encode())


if __name__ == "__main__":
    main(sys.argv)
