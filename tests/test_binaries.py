"""What the built binaries promise to Windows: the libraries' exports, and
imports that a Windows 7 machine (Windows XP for the bootstrap for older
Windows and its host) can satisfy."""

import re
import subprocess

import pefile
import pytest

import harness

# Libraries that every Windows 7 installation has, lower case. Anything
# else (the universal C runtime, api-ms-win-* sets, shcore, ...) would stop
# the installer from starting on some supported machine.
WINDOWS7_LIBRARIES = frozenset("""
    advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dbghelp.dll dnsapi.dll
    dwmapi.dll gdi32.dll gdiplus.dll imagehlp.dll imm32.dll iphlpapi.dll kernel32.dll
    mpr.dll msimg32.dll msvcrt.dll ncrypt.dll netapi32.dll ntdll.dll ole32.dll oleacc.dll
    oleaut32.dll powrprof.dll propsys.dll psapi.dll rpcrt4.dll secur32.dll setupapi.dll
    shell32.dll shfolder.dll shlwapi.dll urlmon.dll user32.dll userenv.dll usp10.dll
    uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll winspool.drv wintrust.dll
    wldap32.dll ws2_32.dll wtsapi32.dll
""".split())

# Functions of those libraries that came after Windows 7; importing one
# makes the loader refuse the file there. SetDefaultDllDirectories and its
# kin exist only with an update, so they are looked up at run time.
AFTER_WINDOWS7 = {
    "kernel32.dll": """
        AddDllDirectory CopyFile2 CreateFile2 CreateFileMappingFromApp
        EnterSynchronizationBarrier GetCurrentThreadStackLimits GetFirmwareType
        GetOverlappedResultEx GetPackageFamilyName GetPackageFullName
        GetProcessMitigationPolicy GetSystemTimePreciseAsFileTime GetThreadDescription
        InitializeSynchronizationBarrier MapViewOfFileFromApp PrefetchVirtualMemory
        RemoveDllDirectory SetDefaultDllDirectories SetProcessMitigationPolicy
        SetThreadDescription VirtualAllocFromApp WaitOnAddress WakeByAddressAll
        WakeByAddressSingle""",
    "user32.dll": """
        AdjustWindowRectExForDpi EnableNonClientDpiScaling GetDpiForSystem GetDpiForWindow
        GetPointerInfo GetPointerType GetSystemMetricsForDpi GetWindowDpiAwarenessContext
        SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext SystemParametersInfoForDpi""",
    "advapi32.dll": "CreateAppContainerProfile DeriveAppContainerSidFromAppContainerName",
}

BINARIES = [harness.SETUP_EXE, harness.SETUPCORE_DLL]


def imports(path):
    image = pefile.PE(str(path))
    entries = list(getattr(image, "DIRECTORY_ENTRY_IMPORT", []))
    entries += list(getattr(image, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
    return {e.dll.decode().lower(): {i.name.decode() if i.name else f"#{i.ordinal}"
                                     for i in e.imports} for e in entries}


def test_library_exports_exactly_the_two_entry_points():
    image = pefile.PE(str(harness.SETUPCORE_DLL))
    exports = [(s.name.decode() if s.name else None, s.forwarder)
               for s in image.DIRECTORY_ENTRY_EXPORT.symbols]
    assert sorted(exports) == [("GetHandleVerifier", None), ("RunInstaller", None)]
    assert image.DIRECTORY_ENTRY_EXPORT.struct.NumberOfFunctions == 2  # No ordinal-only ones.


@pytest.mark.parametrize("binary", BINARIES, ids=lambda p: p.name)
def test_imports_only_what_windows7_has(binary):
    imported = imports(binary)
    assert sorted(set(imported) - WINDOWS7_LIBRARIES) == []
    too_new = {(library, name) for library, names in AFTER_WINDOWS7.items()
               for name in imported.get(library, set()) & set(names.split())}
    assert sorted(too_new) == []


@pytest.mark.parametrize("binary", BINARIES, ids=lambda p: p.name)
def test_is_a_32_bit_image_for_windows7_and_later(binary):
    header = pefile.PE(str(binary), fast_load=True)
    assert header.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
    version = (header.OPTIONAL_HEADER.MajorSubsystemVersion,
               header.OPTIONAL_HEADER.MinorSubsystemVersion)
    assert version <= (6, 1)


# The bootstrap for older Windows and its host load on Windows XP SP3.
WINDOWSXP_LIBRARIES = frozenset("""
    advapi32.dll comctl32.dll crypt32.dll kernel32.dll msvcrt.dll user32.dll wininet.dll
    wintrust.dll
""".split())

# Functions of those libraries that came with Vista or later. The C++
# library of MinGW's posix variant imports the first; the others are what
# newer code reaches for.
AFTER_WINDOWSXP = {
    "kernel32.dll": """
        GetTickCount64 InitializeCriticalSectionEx InitOnceExecuteOnce InitializeSRWLock
        AcquireSRWLockExclusive AcquireSRWLockShared InitializeConditionVariable
        SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
        WakeAllConditionVariable GetFileInformationByHandleEx SetFileInformationByHandle
        CreateSymbolicLinkW GetFinalPathNameByHandleW QueryFullProcessImageNameW
        CancelIoEx CreateEventExW CreateMutexExW CreateSemaphoreExW FlsAlloc FlsGetValue
        FlsSetValue FlsFree GetLocaleInfoEx LCMapStringEx CompareStringEx
        GetUserDefaultLocaleName SetDefaultDllDirectories AddDllDirectory
        GetSystemTimePreciseAsFileTime""",
    "user32.dll": "SetProcessDPIAware ChangeWindowMessageFilter ChangeWindowMessageFilterEx",
    "advapi32.dll": "RegGetValueW RegDeleteTreeW RegSetKeyValueW RegCopyTreeW",
}

LEGACY_BINARIES = [harness.LEGACY_SETUP_EXE, harness.LEGACYSETUP_DLL]


def test_bootstrap_library_exports_only_run_installer():
    image = pefile.PE(str(harness.LEGACYSETUP_DLL))
    exports = [(s.name.decode() if s.name else None, s.forwarder)
               for s in image.DIRECTORY_ENTRY_EXPORT.symbols]
    assert exports == [("RunInstaller", None)]
    assert image.DIRECTORY_ENTRY_EXPORT.struct.NumberOfFunctions == 1


@pytest.mark.parametrize("binary", LEGACY_BINARIES, ids=lambda p: p.name)
def test_bootstrap_imports_only_what_windowsxp_has(binary):
    imported = imports(binary)
    assert sorted(set(imported) - WINDOWSXP_LIBRARIES) == []
    too_new = {(library, name) for library, names in AFTER_WINDOWSXP.items()
               for name in imported.get(library, set()) & set(names.split())}
    assert sorted(too_new) == []
    header = pefile.PE(str(binary), fast_load=True)
    assert header.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
    assert (header.OPTIONAL_HEADER.MajorSubsystemVersion,
            header.OPTIONAL_HEADER.MinorSubsystemVersion) <= (5, 1)


@pytest.mark.parametrize("binary", LEGACY_BINARIES, ids=lambda p: p.name)
def test_bootstrap_needs_no_sse(binary):
    listing = subprocess.run(["i686-w64-mingw32-objdump", "-d", str(binary)], check=True,
                             capture_output=True, text=True, timeout=60).stdout
    assert re.findall(r"^.*%[xy]mm\d.*$", listing, re.MULTILINE)[:5] == []
