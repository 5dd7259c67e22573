// The keys of the folders and files that PathService knows by itself. A
// product registers its own keys from PATH_END upwards.
#ifndef BASE_BASE_PATHS_H_
#define BASE_BASE_PATHS_H_

namespace base {

enum BasePathKey {
  PATH_START = 0,

  FILE_EXE,               // The running executable.
  FILE_MODULE,            // The module (DLL or executable) this code is in.
  DIR_EXE,                // The folder of FILE_EXE.
  DIR_MODULE,             // The folder of FILE_MODULE.
  DIR_TEMP,               // GetTempPathW, without its trailing separator.
  DIR_HOME,               // The user's profile folder, "C:\Users\<user>".
  DIR_WINDOWS,            // "C:\Windows".
  DIR_SYSTEM,             // "C:\Windows\System32" as this process sees it.
  DIR_PROGRAM_FILES,      // Program Files as this process sees it: "(x86)" under WOW64.
  DIR_PROGRAM_FILESX86,   // The 32-bit Program Files on any Windows.
  DIR_PROGRAM_FILES6432,  // The native Program Files: the 64-bit one on 64-bit Windows.
  DIR_APP_DATA,           // The roaming application data of the user.
  DIR_LOCAL_APP_DATA,     // The local application data of the user.
  DIR_COMMON_APP_DATA,    // "C:\ProgramData".
  DIR_USER_DESKTOP,       // The user's desktop.
  DIR_COMMON_DESKTOP,     // The desktop shared by all users.
  DIR_START_MENU,         // The user's "Start Menu\Programs".
  DIR_COMMON_START_MENU,  // "Start Menu\Programs" of all users.
  DIR_USER_QUICK_LAUNCH,  // The user's Quick Launch folder.
  DIR_TASKBAR_PINS,       // The shortcuts pinned to the user's taskbar.

  PATH_END
};

}  // namespace base

#endif  // BASE_BASE_PATHS_H_
