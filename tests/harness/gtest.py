"""The suites of a GoogleTest executable, listed once per build of it.

Collection runs in every test process; the listing needs Wine, so the first
process lists and caches, and the others read the cache."""

import hashlib

from . import paths, wineprefix

LIST_TIMEOUT = 120


def list_suites(exe):
    digest = hashlib.sha256(exe.read_bytes()).hexdigest()[:24]
    cache = paths.CACHE / f"gtest-suites-{digest}.txt"
    if not cache.exists():
        with wineprefix.file_lock(paths.CACHE / "gtest-suites.lock"):
            if not cache.exists():
                prefix = wineprefix.new_prefix("gtest-list")
                try:
                    result = prefix.run(exe, "--gtest_list_tests", timeout=LIST_TIMEOUT)
                finally:
                    prefix.close()
                if result.returncode != 0:
                    raise RuntimeError(f"{exe} --gtest_list_tests failed: {result}")
                suites = parse_suites(result.stdout)
                temporary = cache.with_suffix(".tmp")
                temporary.write_text("".join(f"{s}\n" for s in suites))
                temporary.rename(cache)
    return cache.read_text().split()


def parse_suites(listing):
    """Suite names from --gtest_list_tests: the unindented lines that end in
    a dot once a "# TypeParam" comment is cut off (other unindented lines
    are notes that a main function may print)."""
    suites = []
    for line in listing.splitlines():
        name = line.split("#", 1)[0].rstrip()
        if name.endswith(".") and not line[0].isspace():
            suites.append(name[:-1])
    return suites
