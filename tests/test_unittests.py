"""The unit tests of the whole tree, run under Wine one suite per test so
that the suites run in parallel."""

import pytest

import harness
from harness import display, gtest

SUITE_TIMEOUT = 300

# Suites named so talk to the loopback download server, which is started for
# them in the test's own network namespace.
DOWNLOAD_SERVER_SUFFIX = "ServerTest"
DOWNLOAD_SERVER = harness.ROOT / "tests" / "servers" / "download_server.py"
HTTP_PORT, HTTPS_PORT = 8080, 8443


def pytest_generate_tests(metafunc):
    if "suite" in metafunc.fixturenames:
        # An executable without tests still has to start and pass as a whole.
        suites = gtest.list_suites(harness.UNITTESTS_EXE) or ["*"]
        metafunc.parametrize("suite", suites)


# Suites whose names end so make real windows and get a display of their own;
# the others run without one, as an unattended installation does.
DISPLAY_SUITE_SUFFIX = "OnDisplay"


def start_download_server(prefix, folder):
    """The environment that tells the suite where the server is."""
    root = folder / "download_server_root.der"
    prefix.netns.start_server(["/usr/bin/python3", DOWNLOAD_SERVER, HTTP_PORT, HTTPS_PORT, root])
    return {"TARNA_DOWNLOAD_SERVER_HTTP_PORT": str(HTTP_PORT),
            "TARNA_DOWNLOAD_SERVER_HTTPS_PORT": str(HTTPS_PORT),
            "TARNA_DOWNLOAD_SERVER_ROOT": prefix.windows_path(root)}


def test_suite(prefix, suite, tmp_path):
    pattern = "*" if suite == "*" else f"{suite}.*"
    env = {}
    if suite == "*" or suite.endswith(DOWNLOAD_SERVER_SUFFIX):
        env.update(start_download_server(prefix, tmp_path))
    screen = None
    if suite == "*" or suite.endswith(DISPLAY_SUITE_SUFFIX):
        screen = display.Display(prefix.netns)
        env.update(screen.env)
    try:
        result = prefix.run(harness.UNITTESTS_EXE, f"--gtest_filter={pattern}", "--gtest_color=no",
                            timeout=SUITE_TIMEOUT, env=env or None)
    finally:
        if screen:
            screen.close()
    assert result.returncode == 0 and "[  PASSED  ]" in result.stdout, str(result)
