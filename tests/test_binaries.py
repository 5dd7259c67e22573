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
def test_imports_only_libraries_that_windows7_has(binary):
    assert sorted(set(imports(binary)) - WINDOWS7_LIBRARIES) == []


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

LEGACY_BINARIES = [harness.LEGACY_SETUP_EXE, harness.LEGACYSETUP_DLL]


def test_bootstrap_library_exports_only_run_installer():
    image = pefile.PE(str(harness.LEGACYSETUP_DLL))
    exports = [(s.name.decode() if s.name else None, s.forwarder)
               for s in image.DIRECTORY_ENTRY_EXPORT.symbols]
    assert exports == [("RunInstaller", None)]
    assert image.DIRECTORY_ENTRY_EXPORT.struct.NumberOfFunctions == 1


@pytest.mark.parametrize("binary", LEGACY_BINARIES, ids=lambda p: p.name)
def test_bootstrap_imports_only_libraries_that_windowsxp_has(binary):
    assert sorted(set(imports(binary)) - WINDOWSXP_LIBRARIES) == []
    header = pefile.PE(str(binary), fast_load=True)
    assert header.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
    assert (header.OPTIONAL_HEADER.MajorSubsystemVersion,
            header.OPTIONAL_HEADER.MinorSubsystemVersion) <= (5, 1)


@pytest.mark.parametrize("binary", LEGACY_BINARIES, ids=lambda p: p.name)
def test_bootstrap_needs_no_sse(binary):
    listing = subprocess.run(["i686-w64-mingw32-objdump", "-d", str(binary)], check=True,
                             capture_output=True, text=True, timeout=60).stdout
    assert re.findall(r"^.*%[xy]mm\d.*$", listing, re.MULTILINE)[:5] == []


# Libraries and functions that came after Windows XP SP3, with the Windows
# version that brought each. All four binaries load there: the bootstrap and
# its host to serve it, and the installer and its host to refuse it with a
# message rather than fail to load. Windows loads a file only when every
# function it imports exists; Wine's libraries export every function
# whatever version a prefix reports, so only this check sees the difference.
LIBRARIES_AFTER_WINDOWSXP = {
    "Windows Vista": "bcrypt.dll ncrypt.dll dwmapi.dll propsys.dll wevtapi.dll ktmw32.dll",
    "Windows 7": "d2d1.dll dwrite.dll",
    "Windows 8.1": "shcore.dll",
    "Windows 10": "ucrtbase.dll",
}

FUNCTIONS_AFTER_WINDOWSXP = {
    "Windows Vista": {
        "kernel32.dll": """
            AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
            ReleaseSRWLockShared InitializeSRWLock InitializeConditionVariable
            SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
            WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize
            InitOnceComplete InitOnceInitialize InitializeCriticalSectionEx CancelIoEx
            CancelSynchronousIo CompareStringEx CompareStringOrdinal CreateEventExA
            CreateEventExW CreateMutexExA CreateMutexExW CreateSemaphoreExW
            CreateWaitableTimerExW CreateSymbolicLinkA CreateSymbolicLinkW
            GetFileInformationByHandleEx SetFileInformationByHandle OpenFileById
            GetFinalPathNameByHandleA GetFinalPathNameByHandleW GetNamedPipeClientProcessId
            GetNamedPipeServerProcessId GetNamedPipeClientSessionId GetTickCount64
            QueryFullProcessImageNameA QueryFullProcessImageNameW
            InitializeProcThreadAttributeList UpdateProcThreadAttribute
            DeleteProcThreadAttributeList GetLocaleInfoEx LCIDToLocaleName LocaleNameToLCID
            GetUserDefaultLocaleName GetSystemDefaultLocaleName LCMapStringEx
            GetUserPreferredUILanguages GetThreadPreferredUILanguages
            SetThreadPreferredUILanguages GetSystemPreferredUILanguages
            GetProcessPreferredUILanguages GetErrorMode FlsAlloc FlsFree FlsGetValue FlsSetValue
            GetCurrentProcessorNumber QueryThreadCycleTime QueryProcessCycleTime GetProductInfo
            Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection
            RegisterApplicationRestart RegisterApplicationRecoveryCallback
            GetVolumeInformationByHandleW FindFirstFileNameW FindFirstStreamW GetFileMUIPath
            ReOpenFile SetFileCompletionNotificationModes GetQueuedCompletionStatusEx
            CreateThreadpoolWork SubmitThreadpoolWork CloseThreadpoolWork
            WaitForThreadpoolWorkCallbacks CreateThreadpoolTimer SetThreadpoolTimer
            CloseThreadpoolTimer CreateThreadpoolWait SetThreadpoolWait CloseThreadpoolWait
            TrySubmitThreadpoolCallback EnumSystemLocalesEx GetDynamicTimeZoneInformation
            GetTimeZoneInformationForYear GetProcessIdOfThread GetThreadId IsThreadAFiber""",
        "advapi32.dll": """
            RegGetValueA RegGetValueW RegDeleteKeyExA RegDeleteKeyExW RegDeleteTreeW
            RegCopyTreeW RegLoadMUIStringW RegSetKeyValueW RegDeleteKeyValueW
            RegOpenKeyTransactedW RegCreateKeyTransactedW AddMandatoryAce
            TreeSetNamedSecurityInfoW TreeResetNamedSecurityInfoW EventRegister
            EventUnregister EventWrite CreateProcessWithTokenW""",
        "user32.dll": """
            SetProcessDPIAware IsProcessDPIAware ChangeWindowMessageFilter
            ShutdownBlockReasonCreate ShutdownBlockReasonDestroy ShutdownBlockReasonQuery
            AddClipboardFormatListener RemoveClipboardFormatListener
            RegisterPowerSettingNotification LogicalToPhysicalPoint PhysicalToLogicalPoint
            UpdateLayeredWindowIndirect""",
        "shell32.dll": """
            SHGetKnownFolderPath SHGetKnownFolderIDList SHSetKnownFolderPath SHOpenWithDialog
            SHCreateItemFromParsingName SHCreateItemFromIDList SHCreateItemWithParent
            SHGetIDListFromObject SHGetStockIconInfo SHGetPropertyStoreFromParsingName
            SHAssocEnumHandlers SHCreateDefaultContextMenu SHQueryUserNotificationState
            SHCreateShellItemArray SHCreateShellItemArrayFromIDLists
            SHEvaluateSystemCommandTemplate""",
        "version.dll": "GetFileVersionInfoExW GetFileVersionInfoSizeExW",
        "crypt32.dll": "CryptHashCertificate2 CryptImportPublicKeyInfoEx2",
        "comctl32.dll": "TaskDialog TaskDialogIndirect LoadIconMetric LoadIconWithScaleDown",
        "uxtheme.dll": """
            BeginBufferedPaint EndBufferedPaint BufferedPaintInit BufferedPaintUnInit
            DrawThemeTextEx SetWindowThemeAttribute GetThemeTransitionDuration""",
        # Windows XP's C runtime has none of the checked ("_s") functions.
        "msvcrt.dll": """
            _wfreopen_s freopen_s fopen_s _wfopen_s strcpy_s wcscpy_s strcat_s wcscat_s
            strncpy_s wcsncpy_s sprintf_s swprintf_s _snprintf_s _snwprintf_s vsprintf_s
            vswprintf_s _vsnprintf_s _vsnwprintf_s memcpy_s memmove_s _itoa_s _itow_s _ultoa_s
            _i64toa_s strtok_s wcstok_s _localtime64_s _gmtime64_s _splitpath_s _wsplitpath_s
            _makepath_s _wmakepath_s _dupenv_s _wdupenv_s getenv_s _wgetenv_s qsort_s rand_s
            strerror_s _wcserror_s _ctime64_s asctime_s _wasctime_s _wctime64_s mbstowcs_s
            wcstombs_s _controlfp_s""",
    },
    "Windows 7": {
        "kernel32.dll": """
            K32GetProcessMemoryInfo K32EnumProcesses K32EnumProcessModules
            K32EnumProcessModulesEx K32GetModuleBaseNameW K32GetModuleFileNameExW
            K32GetProcessImageFileNameW K32GetMappedFileNameW K32QueryWorkingSet
            TryAcquireSRWLockExclusive TryAcquireSRWLockShared GetLogicalProcessorInformationEx
            SetThreadErrorMode GetThreadErrorMode QueryUnbiasedInterruptTime
            CreateRemoteThreadEx GetCurrentProcessorNumberEx PowerCreateRequest PowerSetRequest
            PowerClearRequest""",
        "user32.dll": """
            ChangeWindowMessageFilterEx SetWindowDisplayAffinity GetWindowDisplayAffinity
            RegisterTouchWindow CalculatePopupWindowPosition""",
        "shell32.dll": """
            SetCurrentProcessExplicitAppUserModelID GetCurrentProcessExplicitAppUserModelID
            SHGetPropertyStoreForWindow SHAddDefaultPropertiesByExt SHCreateItemInKnownFolder
            SHGetKnownFolderItem SHGetTemporaryPropertyForItem SHSetTemporaryPropertyForItem""",
        "shlwapi.dll": "PathMatchSpecExA PathMatchSpecExW",
        "ole32.dll": "CoGetApartmentType",
        "crypt32.dll": "CertSelectCertificateChains",
    },
    # Windows 7 has the first three only with an update.
    "Windows 8": {
        "kernel32.dll": """
            SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory CopyFile2 CreateFile2
            GetOverlappedResultEx GetSystemTimePreciseAsFileTime GetPackageFamilyName
            GetPackageFullName GetCurrentPackageFullName GetCurrentPackageId
            GetProcessMitigationPolicy SetProcessMitigationPolicy GetFirmwareType
            CreateFileMappingFromApp MapViewOfFileFromApp WaitOnAddress WakeByAddressAll
            WakeByAddressSingle GetCurrentThreadStackLimits PrefetchVirtualMemory
            EnterSynchronizationBarrier InitializeSynchronizationBarrier""",
        "user32.dll": "GetPointerInfo GetPointerType",
        "advapi32.dll": "CheckTokenMembershipEx",
        "userenv.dll": "CreateAppContainerProfile DeriveAppContainerSidFromAppContainerName",
        "shell32.dll": "SHAssocEnumHandlersForProtocolByApplication",
        "winhttp.dll": """
            WinHttpCreateProxyResolver WinHttpGetProxyForUrlEx WinHttpWebSocketCompleteUpgrade""",
        "wintrust.dll": "CryptCATAdminAcquireContext2 CryptCATAdminCalcHashFromFileHandle2",
    },
    "Windows 8.1": {
        "user32.dll": "LogicalToPhysicalPointForPerMonitorDPI PhysicalToLogicalPointForPerMonitorDPI",
    },
    "Windows 10": {
        "kernel32.dll": "SetThreadDescription GetThreadDescription VirtualAllocFromApp",
        "user32.dll": """
            AdjustWindowRectExForDpi EnableNonClientDpiScaling GetDpiForSystem GetDpiForWindow
            GetSystemMetricsForDpi SystemParametersInfoForDpi SetThreadDpiAwarenessContext
            GetWindowDpiAwarenessContext SetProcessDpiAwarenessContext""",
    },
}


def after_windowsxp(imported):
    """What of |imported| Windows XP SP3 lacks, a line each, with the
    Windows version that brought it."""
    found = []
    for library in sorted(imported):
        if library.startswith(("api-ms-win-", "ext-ms-")):
            found.append(f"the library {library}, an API set (Windows 7)")
        for version, names in LIBRARIES_AFTER_WINDOWSXP.items():
            if library in names.split():
                found.append(f"the library {library} ({version})")
    for version, libraries in FUNCTIONS_AFTER_WINDOWSXP.items():
        for library, names in libraries.items():
            for name in sorted(imported.get(library, set()) & set(names.split())):
                found.append(f"{name} of {library} ({version})")
    return found


@pytest.mark.parametrize("binary", BINARIES + LEGACY_BINARIES, ids=lambda p: p.name)
def test_loads_on_windowsxp(binary):
    """Each function that came later is looked up by name where it is used
    (for the installer, in base/win/newer_windows_functions.h)."""
    found = after_windowsxp(imports(binary))
    assert not found, (f"{binary.name} would not load on Windows XP SP3; it imports "
                       + "; ".join(found))
