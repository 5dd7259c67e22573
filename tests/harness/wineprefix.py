"""Wine prefixes for the tests.

One 64-bit base prefix is made per machine and cached; each test gets a
throw-away clone of it made of hard links, which takes a fraction of a
second where a new prefix takes many. All Wine processes of a clone run in
the clone's own network namespace, under a wineserver started there."""

import contextlib
import fcntl
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import time

from . import console, netns, paths, proc

WINE_TIMEOUT = 120
BASE_BUILD_TIMEOUT = 600
LOCK_TIMEOUT = BASE_BUILD_TIMEOUT + 60
SERVER_TIMEOUT = 30

# Written into the base prefix last: a prefix without it is half made.
_READY_MARKER = ".tarna-base-ready"

# Wine writes registry changes through a hard link into the file it shares
# with the base, so these are copied for real.
_REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")

# A new prefix links these user folders to $HOME; an installer that writes a
# shortcut to the desktop must not write into the home folder of the machine.
_HOME_LINKED_FOLDERS = ("Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos")

# Wine's own names for the versions it can report.
_WINDOWS_VERSIONS = {"win10": "win10", "win81": "win81", "win8": "win8", "win7": "win7",
                     "vista": "vista", "winxp": "winxp64", "winxp64": "winxp64"}


# The faces that Wine draws the installer's windows with (Debian's, for the
# Windows faces it lacks) have Latin, Greek and Cyrillic letters only. Debian's
# CJK fonts are linked behind them, as Windows links its own, so that Chinese,
# Japanese and Korean texts show their letters rather than boxes. (Rich edits
# and the scripts that Uniscribe shapes, Thai and the Indic ones, take no
# letters from linked fonts under Wine: a test that shows them gives the
# dialog faces a font of that script.)
_LINKED_FONTS = ("NotoSansCJK-Regular.ttc,Noto Sans CJK JP",)
_LINKED_FACES = ("Liberation Sans", "DejaVu Sans")
_FONT_LINKS = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"


def _font_links_script():
    """The font links as a script for regedit (its ANSI form, in which a
    multi-string is written as its bytes)."""
    fonts = "".join(f"{font}\0" for font in _LINKED_FONTS) + "\0"
    data = ",".join(f"{byte:02x}" for byte in fonts.encode("ascii"))
    lines = ["REGEDIT4", "", f"[{_FONT_LINKS}]"]
    lines += [f'"{face}"=hex(7):{data}' for face in _LINKED_FACES]
    return "\r\n".join(lines) + "\r\n"


def base_identity():
    """What the base prefix is made of: this Wine and these font links. A
    base made otherwise is made again."""
    links = hashlib.sha256(_font_links_script().encode()).hexdigest()[:12]
    return f"{wine_version()} font links {links}"


def wine_environment(prefix_path):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("WINE") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update({
        "WINEPREFIX": str(prefix_path),
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No prompts to install .NET or Gecko, and no menu entries written
        # into the home folder of the machine for shortcuts we create.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "LC_ALL": "C.UTF-8",
        "LANG": "C.UTF-8",
    })
    return env


def wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True,
                          timeout=30, check=True).stdout.strip()


@contextlib.contextmanager
def file_lock(path, timeout=LOCK_TIMEOUT):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "a+") as handle:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() >= deadline:
                    raise AssertionError(f"{path} still locked after {timeout} s")
                time.sleep(0.1)
        try:
            yield
        finally:
            fcntl.flock(handle, fcntl.LOCK_UN)


def ensure_base_prefix():
    """Makes the base prefix unless a complete one for this Wine is there.
    Parallel test processes wait here for the one that builds it."""
    marker = paths.BASE_PREFIX / _READY_MARKER
    expected = base_identity()
    if _marker_matches(marker, expected):
        return paths.BASE_PREFIX
    with file_lock(paths.WINE_STATE / "base.lock"):
        if _marker_matches(marker, expected):
            return paths.BASE_PREFIX
        shutil.rmtree(paths.BASE_PREFIX, ignore_errors=True)
        started = time.monotonic()
        links = paths.WINE_STATE / "font_links.reg"
        links.write_text(_font_links_script())
        namespace = netns.NetNamespace()
        try:
            env = wine_environment(paths.BASE_PREFIX)
            # regedit takes a Windows path; Z: is the root of the machine.
            links_path = "Z:" + str(links).replace("/", "\\")
            result = namespace.run(
                ["/bin/sh", "-c", 'wineboot -i && wine regedit /S "$1" && wineserver -w', "sh",
                 links_path], timeout=BASE_BUILD_TIMEOUT, env=env)
        finally:
            namespace.close()
        if result.returncode != 0 or not (paths.BASE_PREFIX / "system.reg").exists():
            raise RuntimeError(f"wineboot failed to make the base prefix: {result}")
        marker.write_text(f"{expected}\nbuilt in {time.monotonic() - started:.1f} s\n")
    return paths.BASE_PREFIX


def _marker_matches(marker, version):
    try:
        return marker.read_text().splitlines()[0] == version
    except (OSError, IndexError):
        return False


def clone_base(target):
    """A copy of the base prefix at |target| that shares no file Wine writes."""
    base = ensure_base_prefix()
    target.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["cp", "-al", str(base), str(target)], check=True, timeout=120)
    for name in _REGISTRY_FILES:
        copy = target / name
        copy.unlink()
        shutil.copy2(base / name, copy)
    (target / _READY_MARKER).unlink()
    for user in (target / "drive_c" / "users").iterdir():
        for name in _HOME_LINKED_FOLDERS:
            folder = user / name
            if folder.is_symlink():
                folder.unlink()
                folder.mkdir()
    return target


class Prefix:
    """A throw-away prefix, its network namespace and its wineserver."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        clone_base(self.path)
        self.env = wine_environment(self.path)
        self.netns = None
        self._server = None
        try:
            self.netns = netns.NetNamespace()
            self._start_server()
        except BaseException:
            self.close()
            raise

    # --- processes -------------------------------------------------------

    def _start_server(self):
        # In the foreground, as our own child: it is ended and reaped at
        # close, never left to whoever adopts orphans. Persistent, so that
        # no Wine process of ours starts a server of its own between runs.
        self._server = self.netns.spawn(["wineserver", "--foreground", "--persistent"],
                                        env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The server works in its own folder and listens there once ready.
        socket = pathlib.Path(f"/proc/{self._server.pid}/cwd/socket")
        proc.wait_for(lambda: socket.exists() or self._server.poll() is not None,
                      timeout=SERVER_TIMEOUT, what="wineserver listening")
        if self._server.poll() is not None:
            raise RuntimeError(f"wineserver ended at start with {self._server.returncode}")

    def command(self, argv):
        """|argv| wrapped to run in this prefix's namespace (for servers and
        for processes that the test wants to drive itself)."""
        return self.netns.command(argv)

    def run(self, exe, *args, timeout=WINE_TIMEOUT, input_bytes=None, env=None, cwd=None):
        """Runs a Windows program (a host path or a Windows path) under Wine.
        Returns the exit code and the output; a program that runs past
        |timeout| is killed and fails the test."""
        # Wine takes a Windows path, a bare program name or a host path alike.
        return self.netns.run(["wine", str(exe), *args], timeout=timeout,
                              env=self._env(env), cwd=cwd or self.drive_c,
                              input_bytes=input_bytes)

    def start(self, exe, *args, env=None):
        """Starts a Windows program and returns at once, for a test that
        drives it (through its windows, say) and then waits for it with
        finish()."""
        # Wine's own complaints (a display it cannot open, say) go to a file
        # beside the prefix, for the failure report.
        with open(self.path / "started.log", "ab") as log:
            return self.netns.spawn(["wine", str(exe), *args], env=self._env(env),
                                    cwd=self.drive_c, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=log)

    @staticmethod
    def finish(process, timeout=WINE_TIMEOUT):
        """The exit code of a program from start(); one still running after
        |timeout| is killed and fails the test."""
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill_group(process)
            raise AssertionError(f"still running after {timeout} s: {process.args}")
        finally:
            proc.forget(process)

    def run_console(self, exe, *args, **kwargs):
        """Runs a program whose output goes to a console of its own; see
        console.run_in_pty."""
        return console.run_in_pty(self.command(["wine", str(exe), *args]),
                                  env=self._env(kwargs.pop("env", None)),
                                  cwd=self.drive_c, **kwargs)

    def _env(self, extra):
        if not extra:
            return self.env
        return {**self.env, **extra}

    def end_processes(self):
        """Ends every process of this prefix, and only of this prefix, with
        its wineserver: afterwards nothing holds a file of the prefix open."""
        if self._server and self._server.poll() is None:
            self.netns.run(["wineserver", "-k"], timeout=SERVER_TIMEOUT, env=self.env)
            try:
                self._server.wait(SERVER_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass
        if self._server:
            proc.kill_group(self._server)

    def close(self, remove=True):
        try:
            self.end_processes()
        finally:
            if self.netns:
                self.netns.close()
            proc.reap_orphans()
            if remove:
                remove_tree(self.path)

    # --- the prefix's folders -----------------------------------------------

    @property
    def drive_c(self):
        return self.path / "drive_c"

    @property
    def user_name(self):
        return next(p.name for p in (self.drive_c / "users").iterdir() if p.name != "Public")

    @property
    def temp(self):
        """The user's temporary folder (the TEMP of the prefix's environment)."""
        value = read_reg_file(self.path / "user.reg").get("Environment", {}).get("TEMP")
        return self.host_path(value) if value else self.drive_c / "users" / self.user_name / "Temp"

    @property
    def installer_temp(self):
        return self.temp / "Tarna Installer"

    def windows_path(self, host_path):
        """The Windows path of a file: C: for the prefix, Z: for the rest."""
        host_path = pathlib.Path(host_path).absolute()
        try:
            relative = host_path.relative_to(self.drive_c)
            return "C:\\" + "\\".join(relative.parts)
        except ValueError:
            return "Z:" + str(host_path).replace("/", "\\")

    def host_path(self, windows_path):
        drive, rest = windows_path[0].lower(), windows_path[2:].replace("\\", "/").lstrip("/")
        root = {"c": self.drive_c, "z": pathlib.Path("/")}[drive]
        return root / rest

    def installer_logs(self):
        """(name, text) of each installer log file in the prefix."""
        folder = self.installer_temp
        if not folder.is_dir():
            return []
        return [(log.name, log.read_text(encoding="utf-8", errors="replace"))
                for log in sorted(folder.glob("tarna_installer_*.log"))]

    # --- settings and registry -----------------------------------------------

    def set_windows_version(self, version):
        """Makes the prefix report another Windows: "win10", "win7", "winxp"..."""
        result = self.run("winecfg", "-v", _WINDOWS_VERSIONS[version])
        assert result.returncode == 0, f"winecfg -v {version} failed: {result}"

    def reg_query(self, key):
        """The values of a registry key as {name: (type, data)}, read from the
        running prefix; None when the key does not exist. The unnamed value
        is under ""."""
        result = self.run("reg", "query", key)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            if not line.startswith("    "):
                continue
            parts = line[4:].split("    ", 2)
            name, kind = parts[0], parts[1] if len(parts) > 1 else ""
            data = parts[2] if len(parts) > 2 else ""
            values["" if name == "(Default)" else name] = (kind, data)
        return values

    def reg_value(self, key, name):
        """The data of one value as text, or None when it is not there."""
        values = self.reg_query(key)
        if values is None or name not in values:
            return None
        return values[name][1]


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)


_REG_SECTION = re.compile(r"^\[(.+?)\](?: \d+)?$")
_REG_STRING = re.compile(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$')


def read_reg_file(path):
    """String values of a Wine .reg file: {key path: {name: text}}. Only for
    files of a prefix whose wineserver has written them out (at start-up or
    after it ended); a running server keeps newer values in memory."""
    sections, current = {}, None
    for line in pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines():
        section = _REG_SECTION.match(line)
        if section:
            current = sections.setdefault(_unescape(section.group(1)), {})
            continue
        value = _REG_STRING.match(line)
        if value and current is not None:
            current[_unescape(value.group(1))] = _unescape(value.group(2))
    return sections


def _unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


_clone_counter = 0


def new_prefix(label):
    """A fresh clone under out/wine/prefixes, named after the test process
    (so that leftovers of a process that died can be told from live ones)."""
    global _clone_counter
    _clone_counter += 1
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", label)[-80:]
    return Prefix(paths.CLONES / f"{os.getpid()}-{_clone_counter}-{name}")


def remove_stale_clones():
    """Removes clones whose test process is gone, ending their wineservers
    first. Clones of live processes, of this run or another, are left alone."""
    if not paths.CLONES.is_dir():
        return
    for clone in paths.CLONES.iterdir():
        owner = clone.name.split("-", 1)[0]
        if not owner.isdigit() or pathlib.Path(f"/proc/{owner}").exists():
            continue
        with contextlib.suppress(proc.ProcessTimeout, OSError):
            proc.run(["wineserver", "-k"], timeout=SERVER_TIMEOUT, env=wine_environment(clone))
        remove_tree(clone)
