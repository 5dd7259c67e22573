"""What the package fetcher reports of the checks it made, as the statistics
collector on loopback and the log receive it: a check that never ran is not
reported as passed, and a package that fails its version check is a local
error of its own, logged and counted."""

import re

from test_avro_stats import decode
from test_install_statistics import posts, start_collector
from test_network_install import (FETCH_FAILED_EXIT_CODE, INSTALLER_STREAM, INSTALLER_VERSION,
                                  make_probe_package, packaged, run_setup, service,  # noqa: F401
                                  serve_reply, sha256, url, wait_for_backends)

OLDER = "Downloaded item is older than the installer"


def events_of(collector):
    return [decode(bytes.fromhex(p["body"]))["installer_event"] for p in posts(collector)]


def test_an_embedded_package_is_not_reported_as_signature_checked(prefix, packaged):
    collector = start_collector(prefix, "--refuse", "0")
    result = run_setup(prefix, "", "--test-avro-srv", installer=packaged / "TarnaSetup.exe")
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)
    names = [event["event_type"] for event in events_of(collector)]
    assert "package_ready" in names and "signature_verified" not in names, names


def test_a_failed_version_check_is_a_logged_local_error(prefix, service, tmp_path):
    collector = start_collector(prefix, "--refuse", "0")
    older = make_probe_package(tmp_path, INSTALLER_VERSION.replace("2830", "2829"),
                               INSTALLER_STREAM)
    reply = {"installer": url("http", "ok", "older", path=older), "installer_checksum": sha256(older)}
    result = run_setup(prefix, serve_reply(tmp_path, "service", reply), "--test-avro-srv")
    assert result.returncode == FETCH_FAILED_EXIT_CODE, str(result)
    errors = [event for event in events_of(collector)
              if event["event_type"] == "package_fetcher_local_error"]
    assert errors and all(OLDER in event["description"] for event in errors), errors
    logs = "".join(text for _, text in prefix.installer_logs())
    assert re.search(r":ERROR:threaded_fetcher\.cc\(\d+\)\] .*" + OLDER, logs)
