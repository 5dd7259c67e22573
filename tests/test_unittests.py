"""The unit tests of the whole tree, run under Wine one suite per test so
that the suites run in parallel."""

import pytest

import harness
from harness import gtest

SUITE_TIMEOUT = 300


def pytest_generate_tests(metafunc):
    if "suite" in metafunc.fixturenames:
        # An executable without tests still has to start and pass as a whole.
        suites = gtest.list_suites(harness.UNITTESTS_EXE) or ["*"]
        metafunc.parametrize("suite", suites)


def test_suite(prefix, suite):
    pattern = "*" if suite == "*" else f"{suite}.*"
    result = prefix.run(harness.UNITTESTS_EXE, f"--gtest_filter={pattern}", "--gtest_color=no",
                        timeout=SUITE_TIMEOUT)
    assert result.returncode == 0 and "[  PASSED  ]" in result.stdout, str(result)
