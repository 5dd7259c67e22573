#!/usr/bin/env python3
"""The language and scale packs that a minimal package may lack, in the order
the installer walks them; and, when run, the table of their SHA-1 digests
that the installer is built with.

usage: downloadable_resources.py PACKS_DIR OUT_HEADER
"""
import base64
import hashlib
import os
import sys

LANGUAGES = """be bg bn ca cs da de el en-GB en-US es es-419 fi fil fr fr-CA hi hr hu id it ja
ko lt lv ms nb nl pl pt-BR pt-PT ro ru sk sr sv sw ta te th tr uk vi zh-CN zh-TW""".split()

PACKS = (["tarna_100_percent.pak"] + [f"localization/{lang}.pak" for lang in LANGUAGES] +
         ["tarna_200_percent.pak", "tarna_125_percent.pak", "tarna_150_percent.pak",
          "tarna_250_percent.pak"])

# Every pack is followed by its ".info" file.
FILES = [name for pack in PACKS for name in (pack, pack + ".info")]


def digest(path):
    with open(path, "rb") as f:
        return base64.b64encode(hashlib.sha1(f.read()).digest()).decode()


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    packs_dir, out = argv[1], argv[2]
    rows = "\n".join(f'    {{"{name}", "{digest(os.path.join(packs_dir, *name.split("/")))}"}},'
                     for name in FILES)
    text = ("// Generated from the resource packs of the build: do not edit.\n"
            "inline constexpr DownloadableResource kDownloadableResourceRows[] = {\n"
            f"{rows}\n}};\n")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv)
