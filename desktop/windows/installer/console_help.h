// The console help of --help: the switches a user may give, the languages and
// the features. Main thread; waits for a key before it returns.
#ifndef DESKTOP_WINDOWS_INSTALLER_CONSOLE_HELP_H_
#define DESKTOP_WINDOWS_INSTALLER_CONSOLE_HELP_H_

namespace installer {

void PrintCommandLineHelp();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_CONSOLE_HELP_H_
