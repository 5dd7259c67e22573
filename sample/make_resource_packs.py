#!/usr/bin/env python3
"""Writes the sample's resource packs into a folder: the 100 percent pack,
one pack per language and the four scale packs, each followed by a ".info"
file. The contents are small and fixed, so that every build makes the same
bytes and the digests taken from them stay valid.

usage: make_resource_packs.py OUT_DIR
"""
import os
import sys

LANGUAGES = """be bg bn ca cs da de el en-GB en-US es es-419 fi fil fr fr-CA hi hr hu id it ja
ko lt lv ms nb nl pl pt-BR pt-PT ro ru sk sr sv sw ta te th tr uk vi zh-CN zh-TW""".split()

PACKS = (["tarna_100_percent.pak"] + [f"localization/{lang}.pak" for lang in LANGUAGES] +
         ["tarna_200_percent.pak", "tarna_125_percent.pak", "tarna_150_percent.pak",
          "tarna_250_percent.pak"])


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    out = argv[1]
    for pack in PACKS:
        path = os.path.join(out, *pack.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(f"sample resource pack {pack}\n".encode() * 16)
        with open(path + ".info", "wb") as f:
            f.write(f"{pack}\nsample\n".encode())


if __name__ == "__main__":
    main(sys.argv)
