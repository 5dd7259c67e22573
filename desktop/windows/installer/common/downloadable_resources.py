#!/usr/bin/env python3
"""The language and scale packs that a minimal package may lack, in the order
the installer walks them; and, when run, the tables that the installer is
built with: every pack with its SHA-1 digest, and the pack of each language
the host offers.

usage: downloadable_resources.py LANGUAGES_FILE PACKS_DIR OUT_HEADER
"""
import base64
import hashlib
import os
import sys

SCALE_PACKS_BEFORE = ["tarna_100_percent.pak"]
SCALE_PACKS_AFTER = ["tarna_200_percent.pak", "tarna_125_percent.pak", "tarna_150_percent.pak",
                     "tarna_250_percent.pak"]


def languages(languages_file):
    """The host's language tags, one a line, as the installer reads them."""
    with open(languages_file) as f:
        return [line.strip() for line in f if line.strip()]


def pack_locale(tag):
    """The browser names its packs by locale, the region in capitals; the
    installer's plain English is American English."""
    if tag.lower() == "en":
        return "en-US"
    language, dash, region = tag.partition("-")
    return language.lower() + dash + region.upper()


def language_pack(tag):
    return f"localization/{pack_locale(tag)}.pak"


def packs(languages_file):
    """Every pack, in table order: the language packs by locale between the
    scale packs."""
    tags = sorted(languages(languages_file), key=pack_locale)
    return SCALE_PACKS_BEFORE + [language_pack(tag) for tag in tags] + SCALE_PACKS_AFTER


def digest(path):
    with open(path, "rb") as f:
        return base64.b64encode(hashlib.sha1(f.read()).digest()).decode()


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    languages_file, packs_dir, out = argv[1:]
    # Every pack is followed by its ".info" file.
    files = [name for pack in packs(languages_file) for name in (pack, pack + ".info")]
    rows = "\n".join(f'    {{"{name}", "{digest(os.path.join(packs_dir, *name.split("/")))}"}},'
                     for name in files)
    language_rows = "\n".join(f'    {{"{tag}", "{language_pack(tag)}"}},'
                              for tag in languages(languages_file))
    text = ("// Generated from the resource packs of the build and the host's language\n"
            "// list: do not edit.\n"
            "inline constexpr DownloadableResource kDownloadableResourceRows[] = {\n"
            f"{rows}\n}};\n\n"
            "inline constexpr LanguagePack kLanguagePackRows[] = {\n"
            f"{language_rows}\n}};\n")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv)
