#!/usr/bin/env python3
"""./dev bench [--runs N]: the installer's speed and memory figures, each a
ratio measured in this one run and printed beside its target.

Builds what it lacks first: the LZMA SDK's own small extractor (7zMain) for
i686, the application folders to pack (Wine's own 32-bit DLLs in name order,
and folders of small files) and their packages. Every installation runs in a
fresh Wine prefix with a network namespace of its own, unattended, with the
installer's statistics and its preference-defaults fetch switched off by its
own switches. The kinds of run are interleaved, so that a slow spell of the
machine falls on all of them alike, and each figure is a median."""

import argparse
import contextlib
import datetime
import hashlib
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

import harness  # noqa: E402
from harness import mingw, proc, trust  # noqa: E402

BENCH = harness.OUT / "bench"
PACKAGE_TOOL = ROOT / "tools" / "package.sh"
DOWNLOAD_SERVER = ROOT / "tests" / "servers" / "download_server.py"
WINE_DLLS = pathlib.Path("/usr/lib/i386-linux-gnu/wine/i386-windows")
MIB = 1 << 20

# The switches that keep a run to the installation itself: no statistics, no
# preference-defaults request, and no browser started at the end.
QUIET_SWITCHES = ("--silent", "--enable-installer-stats=0", "--launchtarna=0",
                  "--with-feature:installer-pref-default-overrides-support=off")
HTTP_PORT, HTTPS_PORT = 8080, 8443
WARM_UP = (("cmd", "/c", "exit"), ("net", "start", "Schedule"))
RUN_TIMEOUT = 600
POLL_SECONDS = 0.01

SMALL_FILE_SIZE = 2048
SMALL_FILES_PER_FOLDER = 50
SMALL_COUNTS = (500, 5000)
DLL_SIZES_MIB = (150, 450)

TARGET_OFFLINE_RATIO = 1.4
TARGET_HTTPS_RATIO = 1.4
TARGET_PEAK_PRIVATE_MIB = 64
TARGET_PER_FILE_RATIO = 1.2
TARGET_SETUP_MIB = 3

# The extractor of the SDK's own example, with what its makefile links.
EXTRACTOR_SOURCES = ("Util/7z/7zMain", "7zAlloc", "7zArcIn", "7zBuf", "7zBuf2", "7zCrc",
                     "7zCrcOpt", "7zDec", "7zFile", "7zStream", "Bcj2", "Bra", "Bra86", "BraIA64",
                     "CpuArch", "Delta", "Lzma2Dec", "LzmaDec", "Ppmd7", "Ppmd7Dec")
EXTRACTOR_DEFINES = ("-DZ7_PPMD_SUPPORT", "-DZ7_EXTRACT_ONLY")



def say(text):
    print(f"bench: {text}", flush=True)


# --- what the runs need ---------------------------------------------------------


def build_extractor():
    sdk = next(harness.OUT.joinpath("deps").glob("7zip-[0-9]*/C"))
    exe = BENCH / "7zdec.exe"
    sources = [sdk / f"{name}.c" for name in EXTRACTOR_SOURCES]
    if exe.exists() and all(s.stat().st_mtime < exe.stat().st_mtime for s in sources):
        return exe
    say("building the LZMA SDK's extractor for i686")
    exe.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([mingw.COMPILER, "-O2", "-s", *EXTRACTOR_DEFINES, f"-I{sdk}", "-o", str(exe),
                    *map(str, sources)], check=True, timeout=300)
    return exe


def make_folder(name, fill):
    """An application folder made once by |fill| and kept."""
    folder = BENCH / "apps" / name
    if (folder / ".complete").exists():
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    fill(folder)
    (folder / ".complete").write_text("")
    return folder


def fill_with_dlls(folder, size_mib):
    """The first |size_mib| MiB of Wine's 32-bit DLLs in name order."""
    total = 0
    for dll in sorted(WINE_DLLS.glob("*.dll")):
        size = dll.stat().st_size
        if total + size > size_mib * MIB:
            break
        shutil.copyfile(dll, folder / dll.name)
        total += size


def fill_with_small_files(folder, count):
    """|count| files of distinct bytes, a fixed number to a folder."""
    for index in range(count):
        sub = folder / "data" / f"d{index // SMALL_FILES_PER_FOLDER:03d}"
        sub.mkdir(parents=True, exist_ok=True)
        seed = hashlib.sha256(str(index).encode()).digest()
        body = (seed * (SMALL_FILE_SIZE // len(seed) + 1))[:SMALL_FILE_SIZE]
        (sub / f"f{index:05d}.bin").write_bytes(body)


def package(folder):
    """tarna_package and TarnaSetup.exe of |folder|, remade when the
    installer changed (the package carries its setup.exe)."""
    out = BENCH / "packages" / folder.name
    stamp = out / ".installer"
    digest = hashlib.sha256(harness.SETUP_EXE.read_bytes()).hexdigest()
    if stamp.exists() and stamp.read_text() == digest:
        return out
    say(f"packing {folder.name}")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([str(PACKAGE_TOOL), str(folder), str(out)], check=True,
                   stdout=subprocess.DEVNULL, timeout=1800)
    stamp.write_text(digest)
    return out


# --- watching one prefix's processes ------------------------------------------


def _read(path):
    with open(path, "rb") as handle:
        return handle.read()


_PF_KTHREAD = 0x00200000


def _is_kernel_thread(pid):
    stat = _read(f"/proc/{pid}/stat")
    flags = int(stat[stat.rindex(b")") + 2:].split()[6])
    return bool(flags & _PF_KTHREAD)


class ProcessWatch:
    """Polls the Windows processes of one prefix, from the host: which of the
    run's own are alive and the peak private memory of each. Wine's psapi
    reports a process's PrivateUsage as its resident anonymous memory plus
    its swap (RssAnon + VmSwap of /proc/PID/status), which leaves out mapped
    files; the same two fields are read here, at every poll, so that the
    polling itself adds no process to the prefix. Wine's own services
    (programs under C:\\windows) are not the run's."""

    def __init__(self, prefix):
        self._marker = f"WINEPREFIX={prefix.path}".encode()
        # Processes of other prefixes and of the machine, until they end.
        self._foreign = set()
        self.peaks = {}  # image name -> bytes
        self._alive = False
        self._polls = 0
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._poll, daemon=True)
        self._thread.start()

    def _image(self, pid):
        """The program a process of the prefix runs, or None for one that is
        not the run's. A process started from the host shows the host path of
        its program, one started by Windows the Windows path."""
        image = _read(f"/proc/{pid}/cmdline").split(b"\0")[0].decode(errors="replace")
        if not image.lower().endswith(".exe") or image.lower().startswith("c:\\windows\\"):
            return None
        return image.replace("\\", "/").rsplit("/", 1)[-1]

    def _private_bytes(self, pid):
        """None once the process has ended (a zombie waits for its reaper)."""
        total = 0
        for line in _read(f"/proc/{pid}/status").splitlines():
            if line.startswith(b"State:") and b"Z" in line:
                return None
            if line.startswith((b"RssAnon:", b"VmSwap:")):
                total += int(line.split()[1]) * 1024
        return total

    def _sample(self, pid):
        """Records one process of the prefix; True when it is the run's and
        alive."""
        image = self._image(pid)
        if image is None:
            return False
        private = self._private_bytes(pid)
        if private is None:
            return False
        self.peaks[image] = max(self.peaks.get(image, 0), private)
        return True

    def _poll(self):
        while not self._stop.is_set():
            alive = False
            pids = {int(entry) for entry in os.listdir("/proc") if entry.isdigit()}
            self._foreign &= pids
            for pid in pids - self._foreign:
                try:
                    # Read every time: a process execs after it was forked.
                    environ = _read(f"/proc/{pid}/environ")
                    # Empty for a kernel thread, and for a process in the
                    # middle of an exec, which is looked at again.
                    if not environ and not _is_kernel_thread(pid):
                        continue
                    if self._marker not in environ.split(b"\0"):
                        self._foreign.add(pid)
                        continue
                    alive |= self._sample(pid)
                except (OSError, ValueError):
                    continue
            with self._lock:
                self._alive = alive
                self._polls += 1
            time.sleep(POLL_SECONDS)

    def polls(self):
        with self._lock:
            return self._polls

    def all_gone_since(self, poll):
        """Whether a poll after |poll| found none of the run's processes."""
        with self._lock:
            return self._polls > poll and not self._alive

    def close(self):
        self._stop.set()
        self._thread.join()


@contextlib.contextmanager
def fresh_prefix(label):
    """A new prefix whose first process has run and whose task scheduler
    service is up, as on a running Windows, so that Wine's start-up of its
    services is no part of what is timed."""
    prefix = harness.new_prefix(f"bench-{label}")
    try:
        for argv in WARM_UP:
            result = prefix.run(*argv)
            assert result.returncode == 0, f"{argv}: {result}"
        yield prefix
    finally:
        prefix.close()


def timed(prefix, argv, cwd=None):
    """Runs a Windows program and returns (seconds until the last process of
    the run is gone, peak private bytes by image name, its result, the wall
    clock time it started at)."""
    watch = ProcessWatch(prefix)
    started_at = time.time()
    started = time.monotonic()
    try:
        result = prefix.run(*argv, timeout=RUN_TIMEOUT, cwd=cwd)
        # The backends may outlive the process that started them.
        ended = watch.polls()
        proc.wait_for(lambda: watch.all_gone_since(ended), timeout=RUN_TIMEOUT,
                      interval=POLL_SECONDS / 2, what="the run's processes gone")
        elapsed = time.monotonic() - started
    finally:
        watch.close()
    return elapsed, dict(watch.peaks), result, started_at


# Where an installation's time goes, from the INFO lines of its logs: each
# phase ends at the first line (or the last, for the final one) that holds
# its text.
PHASES = (
    ("Wine starts the installer", "Tarna installer starting", min),
    ("front end, to the package ready", "Informing the installer backend that the package is ready",
     min),
    ("first backend: start and unpack", "Running installer from the package", min),
    ("package's setup.exe: start and steps", "Installation succeeded", max),
)
_LOG_TIME = re.compile(r"^\[\d+:\d+:(\d{4}/\d{6}\.\d{3}):")


def phase_seconds(prefix, started_at, elapsed):
    """{phase: seconds}, the last phase ("all processes end") up to |elapsed|;
    empty when a mark is missing from the logs."""
    stamps = {}
    year = datetime.datetime.fromtimestamp(started_at).year
    for _, text in prefix.installer_logs():
        for line in text.splitlines():
            match = _LOG_TIME.match(line)
            if not match:
                continue
            for name, mark, pick in PHASES:
                if mark in line:
                    local = datetime.datetime.strptime(f"{year}{match.group(1)}", "%Y%m%d/%H%M%S.%f")
                    at = local.timestamp() - started_at
                    stamps[name] = pick(stamps.get(name, at), at)
    if len(stamps) != len(PHASES):
        return {}
    phases, previous = {}, 0.0
    for name, _, _ in PHASES:
        phases[name] = stamps[name] - previous
        previous = stamps[name]
    phases["the processes end"] = elapsed - previous
    return phases


def check_installed(prefix, result, what):
    if result.returncode != 0:
        logs = "\n".join(text[-4000:] for _, text in prefix.installer_logs())
        raise SystemExit(f"bench: {what} ended with {result.returncode}\n{result}\n{logs}")
    if not list(prefix.drive_c.rglob("installation_status.json")):
        raise SystemExit(f"bench: {what} left no installation")


# --- the kinds of run -------------------------------------------------------------


def run_extractor(extractor, package_dir):
    with fresh_prefix("extract") as prefix:
        archive = prefix.drive_c / "package.7z"
        shutil.copyfile(package_dir / "tarna_package", archive)
        target = prefix.drive_c / "extracted"
        target.mkdir()
        seconds, peaks, result, _ = timed(
            prefix, [extractor, "x", prefix.windows_path(archive)], cwd=target)
        if result.returncode != 0:
            raise SystemExit(f"bench: the extractor failed\n{result}")
        return seconds, peaks, {}


def run_offline(package_dir, label):
    with fresh_prefix(label) as prefix:
        installer = prefix.drive_c / "TarnaSetup.exe"
        shutil.copyfile(package_dir / "TarnaSetup.exe", installer)
        seconds, peaks, result, started_at = timed(prefix, [installer, *QUIET_SWITCHES])
        check_installed(prefix, result, f"the offline install of {package_dir.name}")
        return seconds, peaks, phase_seconds(prefix, started_at, seconds)


def run_https(package_dir):
    with fresh_prefix("https") as prefix:
        root = prefix.path / "root.der"
        prefix.netns.start_server(["/usr/bin/python3", DOWNLOAD_SERVER, HTTP_PORT, HTTPS_PORT,
                                   root])
        trust.trust_root(prefix, root)
        archive = package_dir / "tarna_package"
        base = f"https://localhost:{HTTPS_PORT}"
        reply = json.dumps({
            "installer": f"{base}/ok/package?path={archive}",
            "installer_checksum": hashlib.sha256(archive.read_bytes()).hexdigest(),
        })
        service = f"{base}/text/service?hex={reply.encode().hex()}"
        setup = prefix.drive_c / "setup.exe"
        shutil.copyfile(harness.SETUP_EXE, setup)
        seconds, peaks, result, started_at = timed(
            prefix, [setup, *QUIET_SWITCHES, f"--internal-package-server={service}"])
        check_installed(prefix, result, "the HTTPS install")
        return seconds, peaks, phase_seconds(prefix, started_at, seconds)


# --- figures ------------------------------------------------------------------------


class Samples:
    def __init__(self):
        self.seconds = {}
        self.peaks = {}
        self.phases = {}

    def add(self, kind, seconds, peaks, phases):
        self.seconds.setdefault(kind, []).append(seconds)
        for name, value in phases.items():
            self.phases.setdefault(kind, {}).setdefault(name, []).append(value)
        kind_peaks = self.peaks.setdefault(kind, {})
        for image, value in peaks.items():
            kind_peaks[image] = max(kind_peaks.get(image, 0), value)

    def median(self, kind):
        return statistics.median(self.seconds[kind])

    def spread(self, kind):
        values = self.seconds[kind]
        return f"median {self.median(kind):.2f} s of {len(values)} " \
               f"({min(values):.2f}-{max(values):.2f})"

    def peak(self, kind):
        return max(self.peaks[kind].items(), key=lambda item: item[1])


def verdict(value, target, below=False):
    met = value < target if below else value <= target
    return "meets" if met else "MISSES"


def report_line(name, value, target_text, met):
    print(f"  {name:<58} {value:>12}   target {target_text:<12} {met}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs of each kind (default 5)")
    args = parser.parse_args()
    proc.adopt_orphans()

    extractor = build_extractor()
    dll_packages = {size: package(make_folder(f"dlls_{size}mib",
                                              lambda f, s=size: fill_with_dlls(f, s)))
                    for size in DLL_SIZES_MIB}
    small_packages = {count: package(make_folder(f"small_{count}",
                                                 lambda f, c=count: fill_with_small_files(f, c)))
                      for count in SMALL_COUNTS}
    base_package = package(make_folder("small_0", lambda f: None))

    samples = Samples()
    large = DLL_SIZES_MIB[-1]
    small = dll_packages[DLL_SIZES_MIB[0]]
    for run in range(args.runs):
        say(f"round {run + 1} of {args.runs}")
        samples.add("extract", *run_extractor(extractor, small))
        samples.add("offline", *run_offline(small, "offline"))
        samples.add("https", *run_https(small))
        samples.add("files_0", *run_offline(base_package, "files-0"))
        for count in SMALL_COUNTS:
            samples.add(f"files_{count}", *run_offline(small_packages[count], f"files-{count}"))
        if run == 0:
            samples.add("offline_large", *run_offline(dll_packages[large], "offline-large"))

    print_figures(samples, dll_packages)
    return 0


def print_figures(samples, dll_packages):
    small_mib, large_mib = DLL_SIZES_MIB
    print()
    print("Timings (seconds from the start of the program to the last process of the run gone):")
    for kind, text in (("extract", f"LZMA SDK extractor, {small_mib} MiB package"),
                       ("offline", f"offline install, {small_mib} MiB"),
                       ("https", f"loopback HTTPS install, {small_mib} MiB"),
                       ("offline_large", f"offline install, {large_mib} MiB"),
                       ("files_0", "offline install, the sample alone"),
                       *((f"files_{n}", f"offline install, sample + {n} small files")
                         for n in SMALL_COUNTS)):
        print(f"  {text:<44} {samples.spread(kind)}")
    print()
    print("Where the time goes (medians, from the installer's logs):")
    for kind in ("offline", "https"):
        phases = samples.phases.get(kind, {})
        print(f"  {kind}: " + "; ".join(f"{name} {statistics.median(values):.2f} s"
                                        for name, values in phases.items()))
    print()
    print("Peak private memory by process (Wine's PrivateUsage: RssAnon + VmSwap, "
          "mapped files left out):")
    for kind in ("extract", "offline", "https", "offline_large"):
        peaks = ", ".join(f"{image} {value / MIB:.1f}"
                          for image, value in sorted(samples.peaks[kind].items()))
        print(f"  {kind:<14} {peaks} (MiB)")

    print()
    print("Figures:")
    offline_ratio = samples.median("offline") / samples.median("extract")
    report_line(f"offline install / bare extractor, {small_mib} MiB", f"{offline_ratio:.2f} x",
                f"<= {TARGET_OFFLINE_RATIO}", verdict(offline_ratio, TARGET_OFFLINE_RATIO))
    https_ratio = samples.median("https") / samples.median("offline")
    report_line("loopback HTTPS install / offline install", f"{https_ratio:.2f} x",
                f"<= {TARGET_HTTPS_RATIO}", verdict(https_ratio, TARGET_HTTPS_RATIO))
    for kind, mib in (("offline", small_mib), ("offline_large", large_mib)):
        image, value = samples.peak(kind)
        report_line(f"peak private memory, {mib} MiB ({image})", f"{value / MIB:.1f} MiB",
                    f"< {TARGET_PEAK_PRIVATE_MIB} MiB",
                    verdict(value / MIB, TARGET_PEAK_PRIVATE_MIB, below=True))
    # The sample's own install is the fixed cost; what remains is the files'.
    base = samples.median("files_0")
    few, many = SMALL_COUNTS
    per_few = (samples.median(f"files_{few}") - base) / few
    per_many = (samples.median(f"files_{many}") - base) / many
    per_file_ratio = per_many / per_few if per_few > 0 else float("inf")
    report_line(f"time per file, {many} against {few} ({per_many * 1e3:.2f} / "
                f"{per_few * 1e3:.2f} ms)", f"{per_file_ratio:.2f} x",
                f"<= {TARGET_PER_FILE_RATIO}", verdict(per_file_ratio, TARGET_PER_FILE_RATIO))
    stripped = BENCH / "setup.stripped.exe"
    subprocess.run(["i686-w64-mingw32-strip", "-o", str(stripped), str(harness.SETUP_EXE)],
                   check=True, timeout=60)
    size = stripped.stat().st_size
    report_line("out/setup.exe, stripped, with setupcore.dll inside", f"{size / MIB:.2f} MiB",
                f"< {TARGET_SETUP_MIB} MiB", verdict(size / MIB, TARGET_SETUP_MIB, below=True))


if __name__ == "__main__":
    sys.exit(main())
