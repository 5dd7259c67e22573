"""Wires the harness into pytest: a fresh Wine prefix per test, the
installer's logs and the prefix's place in every failure report."""

import os

import pytest

import harness
from harness import display as display_module
from harness import proc, wineprefix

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
