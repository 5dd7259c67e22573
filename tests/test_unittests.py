"""The unit tests of the whole tree, run under Wine one suite per test so
that the suites run in parallel."""

import pytest

import harness
from harness import display, gtest

SUITE_TIMEOUT = 300


def pytest_generate_tests(metafunc):
    if "suite" in metafunc.fixturenames:
        # An executable without tests still has to start and pass as a whole.
        suites = gtest.list_suites(harness.UNITTESTS_EXE) or ["*"]
        metafunc.parametrize("suite", suites)


# Suites whose names end so make real windows and get a display of their own;
# the others run without one, as an unattended installation does.
DISPLAY_SUITE_SUFFIX = "OnDisplay"


def test_suite(prefix, suite):
    pattern = "*" if suite == "*" else f"{suite}.*"
    screen = display.Display() if suite.endswith(DISPLAY_SUITE_SUFFIX) else None
    try:
        result = prefix.run(harness.UNITTESTS_EXE, f"--gtest_filter={pattern}", "--gtest_color=no",
                            timeout=SUITE_TIMEOUT, env=screen.env if screen else None)
    finally:
        if screen:
            screen.close()
    assert result.returncode == 0 and "[  PASSED  ]" in result.stdout, str(result)
