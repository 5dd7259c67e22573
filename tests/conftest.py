"""Wires the harness into pytest: a fresh Wine prefix per test, the
installer's logs and the prefix's place in every failure report, and the
fixtures that several test modules share."""

import os

import pytest

import harness
from harness import display as display_module
from harness import bootstrap, installer_window, packaging, proc, servers, wineprefix

# Set to 1 to keep the prefix of a failed test (until the next run).
KEEP_VARIABLE = "TARNA_KEEP_FAILED_PREFIXES"
# Log text appended to a report is cut to its end beyond this.
MAX_LOG_CHARS = 200_000


def pytest_configure(config):
    proc.adopt_orphans()
    if not hasattr(config, "workerinput"):  # Once per run, before the workers.
        wineprefix.remove_stale_clones()


@pytest.fixture
def prefix(request):
    """A throw-away Wine prefix with its own network namespace and wineserver."""
    made = harness.new_prefix(request.node.nodeid)
    request.node.tarna_prefixes = getattr(request.node, "tarna_prefixes", []) + [made]
    yield made
    failed = any(getattr(request.node, f"rep_{phase}", None) is not None and
                 getattr(request.node, f"rep_{phase}").failed for phase in ("setup", "call"))
    made.close(remove=not (failed and os.environ.get(KEEP_VARIABLE) == "1"))


@pytest.fixture
def display(prefix):
    """A virtual display of the test's own, for programs that show windows in
    its prefix."""
    made = display_module.Display(prefix.netns)
    yield made
    made.close()


@pytest.fixture(scope="module")
def packaged(tmp_path_factory):
    """The sample's package and installer, and the package unpacked."""
    out = tmp_path_factory.mktemp("package")
    return packaging.make_package(packaging.SAMPLE_APP, out, unpack=True)


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """Installers of four successive versions, each with the package's
    unpacked contents."""
    folder = tmp_path_factory.mktemp("versions")
    return [packaging.make_versioned_package(folder, name, delta)
            for delta, name in enumerate("ABCD")]


@pytest.fixture
def service(prefix, tmp_path):
    """The download server in the test's namespace, trusted by the prefix."""
    return servers.start_download_service(prefix, tmp_path)


@pytest.fixture(scope="module")
def kit(tmp_path_factory):
    """The bootstrap's loopback build, the certificates and every installer
    variant it may be offered."""
    return bootstrap.make_kit(tmp_path_factory.mktemp("legacy"))


@pytest.fixture
def xp(prefix, kit):
    """A prefix that reports Windows XP, ready for the bootstrap."""
    return bootstrap.prepare_xp(prefix, kit)


@pytest.fixture(scope="module")
def full_installer(packaged):
    return packaged / "TarnaSetup.exe"


@pytest.fixture
def probe(prefix):
    """The program that reads and works the installer window from beside it."""
    return installer_window.build_probe(prefix)


@pytest.fixture
def open_installer(prefix, display, probe, full_installer):
    """Starts the full installer (or |installer|) with |switches| and
    returns its window once it shows."""
    return installer_window.installer_opener(prefix, display, probe, full_installer)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"rep_{report.when}", report)
    if not report.failed or report.when == "teardown":
        return
    for made in getattr(item, "tarna_prefixes", []):
        kept = os.environ.get(KEEP_VARIABLE) == "1"
        report.sections.append(
            ("wine prefix", f"{made.path} ({'kept' if kept else f'set {KEEP_VARIABLE}=1 to keep it'})"))
        for name, text in made.installer_logs():
            if len(text) > MAX_LOG_CHARS:
                text = "[...]\n" + text[-MAX_LOG_CHARS:]
            report.sections.append((f"installer log {name}", text))
