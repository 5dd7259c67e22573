"""The statistics of real unattended network installs, as a collector on
loopback receives them: every message decodes against the collector's
schema, the events come in the order the run made them, the user's choice
and an autoupdate run limit what is sent, and a collector that is down or
failing neither changes the result nor holds the installer for long."""

import hashlib
import json
import re
import time

import pytest

import harness
from harness.servers import url, wait_for_network_backends
from harness.stats import build_setting, collector_lines, decode, posts, start_collector

RUN_TIMEOUT = 180
# Four retries after 0.8, 1.6, 3.2 and 6.4 s, then the queue is dropped; the
# rest is slack for Wine's start and end and the attempts themselves.
MAX_STATS_DELAY = 12.0 + 8.0
LOG_TIME = re.compile(r"^\[\d+:\d+:\d{4}/(\d\d)(\d\d)(\d\d)\.(\d{3}):")

# The fetcher's events, in the order the fetch makes them.
FETCH_EVENTS = ["fetching_download_url", "fetching_primary_package", "primary_package_fetched",
                "checksum_verified", "signature_verified", "version_verified", "package_ready"]


@pytest.fixture
def network_install(prefix, packaged, service):
    """Runs out/setup.exe --silent against the download service with extra
    switches; returns the result and the seconds the run took."""
    package = packaged / "tarna_package"
    reply = json.dumps({
        "installer": url("http", "ok", "package", path=package),
        "installer_checksum": hashlib.sha256(package.read_bytes()).hexdigest(),
    })
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(harness.SETUP_EXE.read_bytes())

    def run(*switches, service_plan="text"):
        service_url = url("http", service_plan, "service", hex=reply.encode().hex())
        started = time.monotonic()
        result = prefix.run(setup, "--silent", f"--internal-package-server={service_url}",
                            "--test-avro-srv", *switches, timeout=RUN_TIMEOUT)
        return result, time.monotonic() - started

    return run


def is_subsequence(wanted, seen):
    remaining = iter(seen)
    return all(name in remaining for name in wanted)


def test_a_network_install_reports_its_course_in_order(prefix, network_install):
    collector = start_collector(prefix)
    result, _ = network_install()
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)

    received = posts(collector)
    assert [p["status"] for p in received][:2] == [500, 201]
    assert all(p["status"] == 201 for p in received[1:])
    assert all(p["header"] == [build_setting("kStatsRequestHeaderValue")] for p in received)
    messages = [decode(bytes.fromhex(p["body"])) for p in received]
    # The refused first post comes again; then every message once, in the
    # order the run made them.
    assert messages[0]["TSPMessageUUID"] == messages[1]["TSPMessageUUID"]
    events = [m["installer_event"] for m in messages[1:]]
    assert [e["message_session_id"] for e in events] == list(range(1, len(events) + 1))
    names = [e["event_type"] for e in events]

    assert names[-1] == "controller_quitting" and events[-1]["result"] is True
    assert is_subsequence(FETCH_EVENTS, names), names
    assert is_subsequence(["controller_launched", "settings_accepted", "controller_quitting"],
                          names), names
    # The backend runs only from a complete package.
    steps = [i for i, name in enumerate(names) if name.startswith("installer_step_")]
    assert steps and min(steps) > names.index("package_ready"), names
    assert "error" not in names and "autoupdate_failed" not in names

    by_type = {e["event_type"]: e for e in events}
    launched = by_type["controller_launched"]["controller_launched_details"]
    assert (launched["payload_type"], launched["silent"], launched["autoupdate"],
            launched["package_architecture"]) == ("none", True, False, "x64")
    assert "--test-avro-srv" in launched["command_line"]
    version = by_type["version_verified"]["version_information"]
    assert version["version"] == messages[0]["context"]["application"]["version"]
    assert by_type["settings_accepted"]["settings"]["installation_operation"] is not None
    assert by_type["fetching_primary_package"]["fetch_details"]


def test_no_traffic_when_the_user_declines_statistics(prefix, network_install):
    collector = start_collector(prefix)
    result, _ = network_install("--enable-stats=0")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    assert collector_lines(collector) == []


def test_a_run_over_an_installation_reports_the_status_it_adopted(prefix, network_install):
    first, _ = network_install("--enable-stats=0")
    assert first.returncode == 0, str(first)
    wait_for_network_backends(prefix)
    # The switch outweighs the choice the installation remembers.
    collector = start_collector(prefix, "--refuse", "0")
    result, _ = network_install("--enable-stats=1")
    assert result.returncode == 0, str(result)

    events = [decode(bytes.fromhex(p["body"]))["installer_event"] for p in posts(collector)]
    parsed = [e for e in events if e["event_type"] == "status_parsed"]
    assert [e["description"] for e in parsed] == ["primary"], [e["event_type"] for e in events]


def test_a_failed_autoupdate_reports_only_that(prefix, network_install):
    collector = start_collector(prefix, "--refuse", "0")
    # With nothing installed there is nothing to update: the backend refuses.
    result, _ = network_install("--autoupdate")
    assert result.returncode != 0, str(result)

    messages = [decode(bytes.fromhex(p["body"])) for p in posts(collector)]
    assert [m["installer_event"]["event_type"] for m in messages] == ["autoupdate_failed"]
    event = messages[0]["installer_event"]
    assert "Settings operation invalid for autoupdate" in event["description"], event
    assert re.search(r", Error type: \d+$", event["description"]), event
    assert event["version_information"] == {
        "version": messages[0]["context"]["application"]["version"],
        "stream": messages[0]["context"]["application"]["stream"]}
    assert event["fetch_details"] == [] and event["settings"]["installation_operation"] == 1


def seconds_until_terminating(prefix):
    """How long the front end ran, by its own log, before it began to end."""
    for _, text in prefix.installer_logs():
        if re.search(r"Command line: .* --backend", text):
            continue
        stamps = [(LOG_TIME.match(line), line) for line in text.splitlines()]
        stamps = [(match, line) for match, line in stamps if match]
        ending = [match for match, line in stamps if "Terminating the controller" in line]
        if ending:
            span = log_seconds(ending[0]) - log_seconds(stamps[0][0])
            return span if span >= 0 else span + 24 * 3600  # past midnight
    raise AssertionError("no front-end log with the controller's end")


def log_seconds(match):
    hours, minutes, seconds, millis = (int(part) for part in match.groups())
    return hours * 3600 + minutes * 60 + seconds + millis / 1000


@pytest.mark.parametrize("collector_state", ["down", "failing"])
def test_a_collector_in_trouble_changes_neither_result_nor_much_time(
        prefix, network_install, collector_state):
    collector = None
    if collector_state == "failing":
        collector = start_collector(prefix, "--refuse", "1000")
    result, elapsed = network_install()
    assert result.returncode == 0, str(result)
    after_terminating = elapsed - seconds_until_terminating(prefix)
    assert after_terminating <= MAX_STATS_DELAY, (elapsed, after_terminating)
    if collector:
        statuses = [p["status"] for p in posts(collector)]
        assert statuses and set(statuses) == {500}
