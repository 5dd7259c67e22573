"""What an installer run may change on a prefix, captured so that two moments
can be compared: the files under chosen folders and the registry outside the
keys Wine maintains itself."""

import dataclasses
import hashlib

# Wine keeps the state of its display and devices in these keys and brings
# it up to date as programs start, and its WinINet records the proxy default
# when first used; nothing of an installation belongs there.
WINE_OWN_KEYS = ("HKEY_LOCAL_MACHINE\\System\\", "HKEY_LOCAL_MACHINE\\Hardware\\",
                 "HKEY_CURRENT_USER\\Software\\Wine\\",
                 "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                 "Internet Settings")
_ROOTS = ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE")


@dataclasses.dataclass
class Snapshot:
    # {host path of a file or folder: content digest, or None for a folder}
    files: dict
    # {key: set of exported value lines}
    registry: dict

    def differences(self, later, *, ignore=()):
        """Lines naming every file and key that differ in |later|, except
        those whose path or key starts with one of |ignore|."""
        def kept(name):
            return not any(str(name).startswith(prefix) for prefix in ignore)
        lines = []
        for path in sorted(self.files.keys() | later.files.keys()):
            if kept(path) and self.files.get(path, "-") != later.files.get(path, "-"):
                state = ("gone" if path not in later.files else
                         "new" if path not in self.files else "changed")
                lines.append(f"{state}: {path}")
        for key in sorted(self.registry.keys() | later.registry.keys()):
            if not kept(key):
                continue
            before, after = self.registry.get(key), later.registry.get(key)
            if before == after:
                continue
            if before is None or after is None:
                lines.append(f"{'new' if before is None else 'gone'} key: {key}")
                continue
            lines.extend(f"{key}: +{value}" for value in sorted(after - before))
            lines.extend(f"{key}: -{value}" for value in sorted(before - after))
        return lines


def files_under(folders):
    """{path: digest} of every file below |folders| (None for folders)."""
    found = {}
    for folder in folders:
        if not folder.exists():
            continue
        found[folder] = None
        for path in folder.rglob("*"):
            if path.is_symlink():
                found[path] = "link:" + str(path.readlink())
            elif path.is_dir():
                found[path] = None
            else:
                try:
                    found[path] = hashlib.sha256(path.read_bytes()).hexdigest()
                except OSError as error:  # Held by a Windows process, say.
                    found[path] = f"unreadable: {error.errno}"
    return found


def registry(prefix, scratch):
    """The current user's and the machine's registry as {key: exported value
    lines}, without the keys Wine maintains itself. |scratch| is a host folder
    for the exported files."""
    scratch.mkdir(parents=True, exist_ok=True)
    keys = {}
    for root in _ROOTS:
        target = scratch / f"{root}.reg"
        result = prefix.run("regedit", "/E", prefix.windows_path(target), root)
        assert result.returncode == 0, str(result)
        values = None
        # A value continued on the next line is read as one line.
        for line in target.read_bytes().decode("utf-16").replace("\\\r\n", "").splitlines():
            if line.startswith("[") and line.endswith("]"):
                values = keys.setdefault(line[1:-1], set())
            elif line and values is not None:
                values.add(line)
        target.unlink()
    return {key: values for key, values in keys.items() if not key.startswith(WINE_OWN_KEYS)}


def take(prefix, folders, scratch):
    """The files below |folders| and the registry of |prefix|, now."""
    return Snapshot(files_under(folders), registry(prefix, scratch))
