"""Installers made for the tests with the project's own packaging tool."""

import base64
import hashlib
import json
import subprocess

from . import paths

PACKAGE_TOOL = paths.ROOT / "tools" / "package.sh"
APPEND_PAYLOAD = paths.ROOT / "tools" / "append_payload.py"
# The small browser build that `./dev build` lays out for the tests.
SAMPLE_APP = paths.OUT / "sample"

# The product's version is the branding document's major delta added to the
# build's major number, so an installer whose library carries a larger delta
# is a later build of the same release stream. The document is stored as it
# is in the library, and the library as it is in the host.
BRANDING_DELTA = b'"major_delta": 0,'


def make_package(app, out, unpack=False):
    """Packages the browser build in |app| into |out| (the package
    tarna_package and the installer TarnaSetup.exe); with |unpack| the
    package's contents also go to out/unpacked. Returns |out|."""
    subprocess.run(["bash", str(PACKAGE_TOOL), str(app), str(out)], check=True,
                   capture_output=True, timeout=180)
    if unpack:
        subprocess.run(["7zz", "x", "-y", f"-o{out / 'unpacked'}", str(out / "tarna_package")],
                       check=True, capture_output=True, timeout=60)
    return out


def later_build(program, delta, path):
    """|program| (the installer host, or a program that carries the same
    branding document) reporting a version |delta| majors later."""
    image = program.read_bytes()
    assert BRANDING_DELTA in image, f"{program} no longer carries the branding document as text"
    path.write_bytes(image.replace(BRANDING_DELTA, b'"major_delta": %d,' % delta))
    return path


def make_versioned_package(folder, name, delta, setup=paths.SETUP_EXE):
    """An installer of version |delta| majors after the build's, whose
    application has files of its own: notes/<name>.txt, and shared.txt with
    text naming the version. The package's own setup.exe, which runs the
    steps, is |setup| of that version. Returns the installer and the
    package's unpacked contents."""
    app = folder / f"app_{name}"
    (app / "notes").mkdir(parents=True)
    (app / "notes" / f"{name}.txt").write_text(f"only in {name}\n")
    (app / "shared.txt").write_text(f"shared file of {name}\n" * (delta + 1))
    out = folder / f"package_{name}"
    unpacked = make_package(app, out, unpack=True) / "unpacked"
    host = later_build(paths.SETUP_EXE, delta, out / "host.exe")
    later_build(setup, delta, unpacked / "setup.exe")
    archive = out / "later.7z"
    subprocess.run(["7zz", "a", "-t7z", "-mx=1", "-bd", "-bso0", str(archive), "."], check=True,
                   cwd=unpacked, timeout=120)
    installer = out / f"Tarna{name}Setup.exe"
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(host), str(archive),
                    str(installer)], check=True, timeout=60)
    return installer, unpacked


def tracking_text(data):
    """Tracking data as a download site appends it to an installer: Base64 of
    the SHA-256 (hex) of the dictionary's JSON, a comma and that JSON."""
    text = json.dumps(data, separators=(",", ":"))
    return base64.b64encode(f"{hashlib.sha256(text.encode()).hexdigest()},{text}".encode())


def read_tracking_text(text):
    """The dictionary of a tracking text (str), as tracking_text makes it and
    the installer sends it (padded with blanks); its digest must match."""
    digest, data = base64.b64decode(text.rstrip(" ")).decode().split(",", 1)
    assert digest == hashlib.sha256(data.encode()).hexdigest()
    return json.loads(data)


def with_tracking_payload(text, out):
    """The network installer (out/setup.exe) with the tracking data |text|
    (bytes) appended, at |out|."""
    payload = out.with_name(out.name + ".tracking")
    payload.write_bytes(text)
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(paths.SETUP_EXE), str(payload),
                    str(out)], check=True, timeout=60)
    return out
