#!/usr/bin/env python3
"""Makes the archives that the unpacking tests read: make_test_archives.py 7ZZ OUT_DIR.

Each archive is built from a small tree that is written here too, so a test
can compare what it unpacked with the originals byte for byte.
"""
import os
import shutil
import subprocess
import sys

SIGNATURE = b"7z\xbc\xaf\x27\x1c"
# 2021-03-04 05:06:07 UTC: a modification time the unpacker must carry over.
KNOWN_MTIME = 1614834367


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def pseudo_random(size, seed):
    out = bytearray(size)
    x = seed
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def filler(size):
    """Bytes with no 7z signature in them."""
    data = bytes((i * 7) % 251 for i in range(size))
    assert SIGNATURE not in data
    return data


def seven_zip(tool, cwd, archive, *args):
    subprocess.run([tool, "a", "-bso0", "-bsp0", archive, *args], cwd=cwd, check=True)


def make_tree(root):
    write(os.path.join(root, "a.txt"), b"alpha\r\n")
    os.utime(os.path.join(root, "a.txt"), (KNOWN_MTIME, KNOWN_MTIME))
    write(os.path.join(root, "zero.txt"), b"")
    # Large enough, and half incompressible, to need a real solid block.
    write(os.path.join(root, "sub", "b.bin"), pseudo_random(150000, 1) + b"\0" * 150000)
    write(os.path.join(root, "sub", "deeper", "c.txt"), "gr\u00fc\u00dfe\n".encode())
    os.makedirs(os.path.join(root, "empty"))
    os.makedirs(os.path.join(root, "nested", "inner"))


def main(tool, out):
    if os.path.exists(out):
        shutil.rmtree(out)
    tree = os.path.join(out, "tree")
    make_tree(tree)
    plain = os.path.join(out, "plain.7z")
    seven_zip(tool, tree, plain, "-mx=5", ".")
    archive = open(plain, "rb").read()

    # A program in front of the archive, which itself holds the bare
    # signature bytes (as an unpacking stub may), and one whose signature
    # header straddles the first two 1024-byte reads.
    decoy = filler(1000) + SIGNATURE + filler(299000 - 6)
    write(os.path.join(out, "behind_program.exe"), decoy + archive)
    write(os.path.join(out, "straddling.bin"), filler(1020) + archive)
    # A signature only after the first MiB is not looked for.
    write(os.path.join(out, "too_far.bin"), filler(0x100000 + 10) + archive)
    # Half of the archive: its header, at the end, is gone.
    write(os.path.join(out, "truncated.7z"), archive[: len(archive) // 2])

    # Stored (uncompressed), one block per file, so the last file's data can
    # be damaged while the first two still unpack.
    parts = os.path.join(out, "parts_tree")
    for i in (1, 2, 3):
        write(os.path.join(parts, "part%d.txt" % i), (b"part%d " % i) * 2000)
    stored = os.path.join(out, "late_damage.7z")
    seven_zip(tool, parts, stored, "-m0=Copy", "-ms=off", "part1.txt", "part2.txt", "part3.txt")
    data = bytearray(open(stored, "rb").read())
    data[data.index(b"part3 ") + 100] ^= 0xFF
    write(stored, bytes(data))

    # Names that must never be acted on, each beside a harmless file.
    hostile = os.path.join(out, "hostile_tree", "in")
    write(os.path.join(hostile, "good.txt"), b"good")
    write(os.path.join(out, "hostile_tree", "escape.txt"), b"escape")
    write(os.path.join(hostile, "C:\\escape.txt"), b"drive")
    write(os.path.join(hostile, "good.txt:stream"), b"stream")
    seven_zip(tool, hostile, os.path.join(out, "dotdot.7z"), "-spf", "good.txt", "../escape.txt")
    seven_zip(tool, hostile, os.path.join(out, "drive.7z"), "good.txt", "C:\\escape.txt")
    seven_zip(tool, hostile, os.path.join(out, "stream.7z"), "good.txt", "good.txt:stream")
    seven_zip(tool, hostile, os.path.join(out, "rooted.7z"), "-spf", "good.txt",
              os.path.abspath(os.path.join(out, "hostile_tree", "escape.txt")))
    # Names that Windows takes for one file, or for a device: the second item
    # would silently replace the first, or write to a port.
    folded = {"case_pair.7z": "GOOD.TXT", "trailing_dot.7z": "good.txt.",
              "trailing_blank.7z": "good.txt ", "superscript_device.7z": "COM\u00b9"}
    for archive, name in folded.items():
        write(os.path.join(hostile, name), b"folded")
        seven_zip(tool, hostile, os.path.join(out, archive), "good.txt", name)
    # Only "tree" is compared with; names like "C:\\escape.txt" stay out of
    # the test folder.
    shutil.rmtree(parts)
    shutil.rmtree(os.path.join(out, "hostile_tree"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
