// Which Windows this is: release, build, processor architecture and whether
// this 32-bit process runs under WOW64. The numbers come from RtlGetVersion,
// since GetVersionEx reports Windows 8 to any program whose manifest does not
// name later releases. Read once; any thread.
#ifndef BASE_WIN_WINDOWS_VERSION_H_
#define BASE_WIN_WINDOWS_VERSION_H_

#include <windows.h>

namespace base::win {

// In release order, so that versions compare with < and >=.
enum Version {
  VERSION_PRE_XP = 0,  // Not supported.
  VERSION_XP,
  VERSION_SERVER_2003,  // Also Windows XP x64.
  VERSION_VISTA,        // Also Server 2008.
  VERSION_WIN7,         // Also Server 2008 R2.
  VERSION_WIN8,         // Also Server 2012.
  VERSION_WIN8_1,       // Also Server 2012 R2.
  VERSION_WIN10,        // Threshold 1, build 10240.
  VERSION_WIN10_TH2,    // Build 10586.
  VERSION_WIN10_RS1,    // Build 14393, also Server 2016.
  VERSION_WIN10_RS2,    // Build 15063.
  VERSION_WIN10_RS3,    // Build 16299.
  VERSION_WIN10_RS4,    // Build 17134.
  VERSION_WIN10_RS5,    // Build 17763, also Server 2019.
  VERSION_WIN10_19H1,   // Build 18362.
  VERSION_WIN10_20H1,   // Build 19041.
  VERSION_WIN11,        // Build 22000.
  VERSION_WIN_LAST,     // Always last: a release newer than this code knows.
};

struct VersionNumber {
  int major = 0;
  int minor = 0;
  int build = 0;
};

// The release that a version number names.
Version MajorMinorBuildToVersion(int major, int minor, int build);

class OSInfo {
 public:
  enum WindowsArchitecture {
    X86_ARCHITECTURE,
    X64_ARCHITECTURE,
    IA64_ARCHITECTURE,
    ARM64_ARCHITECTURE,
    OTHER_ARCHITECTURE,
  };
  enum WOW64Status {
    WOW64_DISABLED,  // A native process: 32-bit Windows, or a 64-bit build.
    WOW64_ENABLED,   // A 32-bit process on 64-bit Windows.
    WOW64_UNKNOWN,
  };

  static const OSInfo& GetInstance();

  OSInfo(const OSInfo&) = delete;
  OSInfo& operator=(const OSInfo&) = delete;

  Version version() const { return version_; }
  VersionNumber version_number() const { return version_number_; }
  // The architecture of Windows itself, not of this process.
  WindowsArchitecture architecture() const { return architecture_; }
  WOW64Status wow64_status() const { return wow64_status_; }

 private:
  OSInfo();

  Version version_ = VERSION_PRE_XP;
  VersionNumber version_number_;
  WindowsArchitecture architecture_ = OTHER_ARCHITECTURE;
  WOW64Status wow64_status_ = WOW64_UNKNOWN;
};

// OSInfo::GetInstance().version().
Version GetVersion();

}  // namespace base::win

#endif  // BASE_WIN_WINDOWS_VERSION_H_
