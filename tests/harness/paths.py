"""Where the tree, the built binaries and the test state live."""

import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "out"
SETUP_EXE = OUT / "setup.exe"
SETUPCORE_DLL = OUT / "setupcore.dll"
LEGACY_SETUP_EXE = OUT / "legacy_setup.exe"
LEGACYSETUP_DLL = OUT / "legacysetup.dll"
UNITTESTS_EXE = OUT / "tests" / "setupcore_unittests.exe"

# Everything the tests keep between runs. Clones must sit on the same file
# system as the base prefix, because they are made of hard links to it.
WINE_STATE = OUT / "wine"
BASE_PREFIX = WINE_STATE / "base"
CLONES = WINE_STATE / "prefixes"
CACHE = WINE_STATE / "cache"
