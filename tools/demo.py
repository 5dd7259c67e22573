#!/usr/bin/env python3
"""./dev demo: packs the sample application, installs it into a Wine prefix
under out/demo and shows what was installed and where the log is.

The installer runs in a network namespace of its own, so whatever it would
send goes nowhere. Where there is a display it shows its window; elsewhere it
runs unattended."""

import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

import harness  # noqa: E402

DEMO = harness.OUT / "demo"
INSTALL_TIMEOUT = 300
# A person at the window may take their time.
INTERACTIVE_TIMEOUT = 3600


def package():
    app = DEMO / "app"  # Empty: the packaging tool takes the sample's files.
    package_dir = DEMO / "package"
    shutil.rmtree(DEMO, ignore_errors=True)
    app.mkdir(parents=True)
    subprocess.run([str(ROOT / "tools" / "package.sh"), str(app), str(package_dir)], check=True)
    return package_dir / "TarnaSetup.exe"


def installed_folders(prefix):
    """Folders of the prefix that hold an installation: it records itself in
    its status file."""
    return sorted(status.parent for status in prefix.drive_c.rglob("installation_status.json"))


def main():
    installer = package()
    prefix = harness.Prefix(DEMO / "prefix")
    try:
        interactive = bool(os.environ.get("DISPLAY"))
        env = {name: os.environ[name] for name in ("DISPLAY", "XAUTHORITY")
               if interactive and os.environ.get(name)}
        args = [] if interactive else ["--silent"]
        print(f"demo: running TarnaSetup.exe {' '.join(args)}".rstrip())
        result = prefix.run(installer, *args, env=env or None,
                            timeout=INTERACTIVE_TIMEOUT if interactive else INSTALL_TIMEOUT)
        print(f"demo: the installer ended with {result.returncode}")
        for folder in installed_folders(prefix):
            print(f"demo: installed in {prefix.windows_path(folder)} ({folder})")
            files = sorted(path for path in folder.rglob("*") if path.is_file())
            packs = [path for path in files if ".pak" in path.name]
            for path in files:
                if path not in packs:
                    print(f"    {path.relative_to(folder)}")
            print(f"    and {len(packs)} language and scale pack files")
        for name, _ in prefix.installer_logs():
            print(f"demo: log {prefix.installer_temp / name}")
        return 0 if result.returncode == 0 else 1
    finally:
        prefix.close(remove=False)
        print(f"demo: the prefix stays in {prefix.path}")


if __name__ == "__main__":
    sys.exit(main())
