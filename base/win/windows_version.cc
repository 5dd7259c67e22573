#include "base/win/windows_version.h"

namespace base::win {
namespace {

// Windows 10 and 11 share 10.0; the build tells the releases apart.
struct Windows10Release {
  int first_build;
  Version version;
};

constexpr Windows10Release kWindows10Releases[] = {
    {22000, VERSION_WIN11},     {19041, VERSION_WIN10_20H1}, {18362, VERSION_WIN10_19H1},
    {17763, VERSION_WIN10_RS5}, {17134, VERSION_WIN10_RS4},  {16299, VERSION_WIN10_RS3},
    {15063, VERSION_WIN10_RS2}, {14393, VERSION_WIN10_RS1},  {10586, VERSION_WIN10_TH2},
};

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);

OSVERSIONINFOEXW ReadVersionInfo() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // ntdll is in every process, so looking the function up cannot load anything.
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
  if (rtl_get_version && rtl_get_version(&info) == 0) return info;
    // No such function only before Windows 2000, where GetVersionEx is truthful.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
#pragma GCC diagnostic pop
  return info;
}

OSInfo::WindowsArchitecture ArchitectureOf(WORD processor_architecture) {
  switch (processor_architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      return OSInfo::X86_ARCHITECTURE;
    case PROCESSOR_ARCHITECTURE_AMD64:
      return OSInfo::X64_ARCHITECTURE;
    case PROCESSOR_ARCHITECTURE_IA64:
      return OSInfo::IA64_ARCHITECTURE;
    case PROCESSOR_ARCHITECTURE_ARM64:
      return OSInfo::ARM64_ARCHITECTURE;
  }
  return OSInfo::OTHER_ARCHITECTURE;
}

}  // namespace

Version MajorMinorBuildToVersion(int major, int minor, int build) {
  if (major == 10) {
    for (const Windows10Release& release : kWindows10Releases) {
      if (build >= release.first_build) return release.version;
    }
    return VERSION_WIN10;
  }
  if (major > 10) return VERSION_WIN_LAST;
  if (major == 6) {
    switch (minor) {
      case 0:
        return VERSION_VISTA;
      case 1:
        return VERSION_WIN7;
      case 2:
        return VERSION_WIN8;
      default:
        return VERSION_WIN8_1;  // 6.3, and 6.4 of the Windows 10 previews.
    }
  }
  if (major == 5 && minor >= 2) return VERSION_SERVER_2003;
  if (major == 5 && minor == 1) return VERSION_XP;
  return VERSION_PRE_XP;
}

const OSInfo& OSInfo::GetInstance() {
  static const OSInfo* info = new OSInfo;  // Never destroyed: read until exit.
  return *info;
}

OSInfo::OSInfo() {
  OSVERSIONINFOEXW info = ReadVersionInfo();
  version_number_ = {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
                     static_cast<int>(info.dwBuildNumber)};
  version_ =
      MajorMinorBuildToVersion(version_number_.major, version_number_.minor, version_number_.build);

  SYSTEM_INFO system = {};
  ::GetNativeSystemInfo(&system);
  architecture_ = ArchitectureOf(system.wProcessorArchitecture);

  BOOL wow64 = FALSE;
  if (::IsWow64Process(::GetCurrentProcess(), &wow64))
    wow64_status_ = wow64 ? WOW64_ENABLED : WOW64_DISABLED;
}

Version GetVersion() { return OSInfo::GetInstance().version(); }

}  // namespace base::win
