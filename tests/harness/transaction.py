"""What a run may change outside its transaction, and the means to fault a
run from outside: snapshots of the places an installation writes to, the
differences that count, a held file and the front end's interruption event."""

from . import mingw, proc
from .installation import DEFAULT_FOLDER

HOLD_TIMEOUT = 30

# What a run changes on purpose outside its transaction, by path (below the
# prefix's drive C, {user} standing for the user's folder name and {folder}
# for the installation folder) or registry key, each with its reason.
OUTSIDE_THE_TRANSACTION = {
    # Every installer process logs to its own file, so that a failure can be
    # told afterwards.
    "users/{user}/Temp/Tarna Installer/": "the run's log files",
    # The front end unpacks the package beside its logs and removes it when
    # the run ends; removal is best effort, outside any step.
    "users/{user}/Temp/": "the temporary folders of the installer processes",
    # The statistics go through WinINet, which makes its cookie store when
    # first used.
    "users/{user}/AppData/Local/Microsoft/Windows/INetCookies/": "WinINet's own store",
    # The run's choices for the browser and later runs are written directly,
    # as the last run's record, whether the run ends well or not.
    "{folder}/installer_prefs.json": "the preferences of the last run",
    # Written directly for the browser to read, like the preferences.
    "{folder}/server_tracking_data": "the tracking data of the last run",
}


def outside_the_transaction_in_folder():
    """The entries of OUTSIDE_THE_TRANSACTION in the installation folder,
    relative to it."""
    return {name.removeprefix("{folder}/") for name in OUTSIDE_THE_TRANSACTION
            if name.startswith("{folder}/")}


# Where an installation puts things: the folders, the shortcuts and the
# scheduled task.
WATCHED_FOLDERS = ("Program Files (x86)", "ProgramData", "users", "windows/tasks",
                   "windows/system32/tasks")

# Opens argv[1] for reading, sharing only reading, so that nobody can move
# or delete it; says so by creating argv[2] and lets go when argv[3] exists.
_FILE_HOLDER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  for (int i = 0; i < 1200 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  CloseHandle(file);
  return 0;
}
"""

# Signals the named event, as a front end does to interrupt its backends.
_EVENT_SIGNALER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  return event && SetEvent(event) ? 0 : 1;
}
"""


class Helpers:
    def __init__(self, prefix, folder):
        self.prefix = prefix
        self.holder = mingw.build(_FILE_HOLDER, folder / "hold.exe", flags=["-municode"])
        self.signaler = mingw.build(_EVENT_SIGNALER, folder / "signal.exe", flags=["-municode"])
        self.marks = folder

    def hold(self, path):
        """Holds |path| until the returned function is called."""
        held, release = self.marks / "held", self.marks / "release"
        held.unlink(missing_ok=True)
        release.unlink(missing_ok=True)
        process = proc.popen(self.prefix.command(
            ["wine", str(self.holder), self.prefix.windows_path(path),
             self.prefix.windows_path(held), self.prefix.windows_path(release)]),
            env=self.prefix.env)
        proc.wait_for(lambda: held.exists() or process.poll() is not None, timeout=HOLD_TIMEOUT,
                      what=f"{path} held")
        assert held.exists(), f"cannot hold {path}"

        def let_go():
            release.write_text("")
            process.wait(HOLD_TIMEOUT)
            proc.forget(process)
        return let_go

    def interrupt(self, folder):
        # Named from the folder's one canonical spelling, upper case.
        name = ("Global\\TarnaInstaller/InstallationInterrupted/" +
                self.prefix.windows_path(folder).replace("\\", "/").upper())
        result = self.prefix.run(self.signaler, name)
        assert result.returncode == 0, f"no interruption event {name}: {result}"


def watched(prefix):
    return [prefix.drive_c / name for name in WATCHED_FOLDERS]


def differences(prefix, before, after, folder=DEFAULT_FOLDER):
    ignored = tuple(str(prefix.drive_c / name.format(user=prefix.user_name, folder=folder))
                    for name in OUTSIDE_THE_TRANSACTION)
    # A folder that a run made stays when it holds what is written outside
    # the transaction (the preferences of a first installation, say).
    holders = {str(folder) for path in after.files.keys() - before.files.keys()
               if str(path).startswith(ignored) for folder in path.parents}
    return [line for line in before.differences(after, ignore=ignored)
            if not (line.startswith("new: ") and line[len("new: "):] in holders)]
