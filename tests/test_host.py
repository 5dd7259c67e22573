"""The host loads its own library and nothing planted in its place, and
carries the installer window's images and terms."""

import shutil
import struct
import zlib

import pefile
import pytest

import harness
from harness import mingw

VERSION = "51.0.2830.34"

# Reports its own loading by a file beside itself, and would answer every
# run with 77 if a host ever called it.
_PLANTED_LIBRARY = r"""
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    lstrcpyW(path + length, L".loaded");
    CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  }
  return TRUE;
}
__declspec(dllexport) int RunInstaller(void) { return 77; }
__declspec(dllexport) void* GetHandleVerifier(void) { return 0; }
"""

# Loads each library named on its command line the ordinary way, which
# searches its own folder first: proof that a planted file is noticed.
_CARELESS_LOADER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) LoadLibraryW(argv[i]);
  return 0;
}
"""

PLANTED_NAMES = ["setupcore.dll", "version.dll", "dwmapi.dll", "uxtheme.dll", "cryptbase.dll"]


@pytest.fixture(scope="module")
def planted(tmp_path_factory):
    folder = tmp_path_factory.mktemp("planted")
    return (mingw.build(_PLANTED_LIBRARY, folder / "planted.dll"),
            mingw.build(_CARELESS_LOADER, folder / "careless.exe", flags=["-municode"]))


def assert_version_answer(result):
    assert (result.returncode, result.stdout) == (0, VERSION), str(result)


def library_files(prefix):
    return sorted(prefix.installer_temp.glob("setupcore_*.dll"))


def test_libraries_planted_beside_the_host_are_not_loaded(prefix, planted):
    library, careless = planted
    folder = prefix.drive_c / "Downloads folder"
    folder.mkdir()
    for name in PLANTED_NAMES:
        shutil.copy(library, folder / name)
    shutil.copy(careless, folder / "careless.exe")
    shutil.copy(harness.SETUP_EXE, folder / "setup.exe")

    prefix.run(folder / "careless.exe", *PLANTED_NAMES, cwd=folder)
    noticed = {p.name.removesuffix(".loaded") for p in folder.glob("*.loaded")}
    # Wine has some of these loaded already; the rest prove the trap works.
    assert {"setupcore.dll", "dwmapi.dll", "cryptbase.dll"} <= noticed
    for marker in folder.glob("*.loaded"):
        marker.unlink()

    assert_version_answer(prefix.run(folder / "setup.exe", "--version", cwd=folder))
    assert sorted(p.name for p in folder.glob("*.loaded")) == []


@pytest.mark.parametrize("tamper", ["swapped", "truncated", "empty"])
def test_a_tampered_library_file_is_replaced_before_use(prefix, planted, tamper):
    assert_version_answer(prefix.run(harness.SETUP_EXE, "--version"))
    [library] = library_files(prefix)
    original = library.read_bytes()
    library.write_bytes({"swapped": planted[0].read_bytes(),
                         "truncated": original[:len(original) // 2],
                         "empty": b""}[tamper])

    assert_version_answer(prefix.run(harness.SETUP_EXE, "--version"))
    assert library_files(prefix) == [library]
    assert library.read_bytes() == original
    assert list(prefix.installer_temp.glob("*.loaded")) == []


def test_runs_share_one_library_file_and_clear_other_builds(prefix, planted):
    prefix.installer_temp.mkdir(parents=True)
    stale = prefix.installer_temp / "setupcore_00000000deadbeef.dll"
    shutil.copy(planted[0], stale)
    for _ in range(3):
        assert_version_answer(prefix.run(harness.SETUP_EXE, "--version"))
    [library] = library_files(prefix)
    assert library != stale
    assert library.read_bytes() != planted[0].read_bytes()


def test_host_copied_alone_elsewhere_still_works(prefix):
    folder = prefix.drive_c / "Program Files" / "Somewhere ünïcode"
    folder.mkdir(parents=True)
    shutil.copy(harness.SETUP_EXE, folder / "TarnaSetup.exe")
    assert_version_answer(prefix.run(prefix.windows_path(folder / "TarnaSetup.exe"), "--version"))
    assert len(library_files(prefix)) == 1


def named_resources(image, type_name):
    """The resources of a named type, by id, as bytes."""
    for entry in image.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.name is not None and str(entry.name) == type_name:
            return {item.id: image.get_data(language.data.struct.OffsetToData,
                                            language.data.struct.Size)
                    for item in entry.directory.entries
                    for language in item.directory.entries}
    return {}


def png_rgba_size(data):
    """Width and height of an 8-bit RGBA PNG whose pixel data inflates whole."""
    assert data.startswith(b"\x89PNG\r\n\x1a\n")
    chunks, offset = {}, 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        chunks[kind] = chunks.get(kind, b"") + data[offset + 8:offset + 8 + length]
        offset += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 6)  # Every pixel carries its own alpha.
    assert len(zlib.decompress(chunks[b"IDAT"])) == height * (1 + 4 * width)
    return width, height


def test_host_carries_the_window_images_and_the_terms():
    image = pefile.PE(str(harness.SETUP_EXE))
    pngs = named_resources(image, "PNG")
    assert sorted(pngs) == [139, 140, 141]
    sizes = {number: png_rgba_size(data) for number, data in pngs.items()}
    # The badge fits over a corner of the centre image.
    assert all(badge < centre for badge, centre in zip(sizes[141], sizes[140]))

    terms = named_resources(image, "TXT")[142].decode("utf-8")
    assert "Tarna" in terms and not terms.startswith("\ufeff")
    assert "\r" not in terms and "\n\n" in terms
