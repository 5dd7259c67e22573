"""Installers made for the tests with the project's own packaging tool."""

import subprocess

from . import paths

PACKAGE_TOOL = paths.ROOT / "tools" / "package.sh"
# The small browser build that `./dev build` lays out for the tests.
SAMPLE_APP = paths.OUT / "sample"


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
