"""Usage statistics as the collector receives them: a child mode of the unit
tests sends events of every kind of detail through the installer's real
sender to a collector on loopback, and the messages are decoded with an
independent Avro implementation against the collector's own schema."""

import json
import re
import sys
import time

import harness
from harness.stats import COLLECTOR, build_setting, decode

CHILD_MAIN = {"UNITTEST_CHILD_MAIN": "AvroStatsSendToTheTestCollector"}
SENT_EVENTS = ["controller_launched", "initial_settings_gathered", "page_transition",
               "fetching_primary_package", "version_verified", "installer_step_finished",
               "controller_quitting"]
# The collector refuses the first post once, so the first event comes twice.
EXPECTED_POSTS = len(SENT_EVENTS) + 1
RUN_TIMEOUT = 120
OUTPUT_WAIT = 10


def posts_of(server):
    deadline = time.monotonic() + OUTPUT_WAIT
    while True:
        lines = [json.loads(line) for line in list(server.output) if line.startswith(b"{")]
        lines = [line for line in lines if "body" in line]
        if len(lines) >= EXPECTED_POSTS or time.monotonic() > deadline:
            return lines
        time.sleep(0.1)


# The sender's attempts before it drops its queue.
ATTEMPTS = 5


def test_a_collectors_redirect_to_another_host_is_a_failed_post(prefix):
    header_name = build_setting("kStatsRequestHeaderName")
    target = "http://127.0.0.2:9000/v1/binary"
    collector, _ = prefix.netns.start_server(
        [sys.executable, COLLECTOR, "--header", header_name, "--redirect", target])
    elsewhere, _ = prefix.netns.start_server(
        [sys.executable, COLLECTOR, "--header", header_name, "--host", "127.0.0.2"])

    result = prefix.run(harness.UNITTESTS_EXE, env=CHILD_MAIN, timeout=RUN_TIMEOUT)
    assert result.returncode == 0, str(result)
    # Each attempt failed, and the queue was dropped after the last; the
    # other host, and the installer's header with it, saw nothing.
    posts = [json.loads(line) for line in list(collector.output) if line.startswith(b"{")]
    assert [p["status"] for p in posts if "body" in p] == [307] * ATTEMPTS
    assert not [line for line in list(elsewhere.output) if line.startswith(b"{")]


def test_collector_decodes_every_message_of_the_real_sender(prefix):
    header_name = build_setting("kStatsRequestHeaderName")
    header_value = build_setting("kStatsRequestHeaderValue")
    server, _ = prefix.netns.start_server(
        [sys.executable, COLLECTOR, "--header", header_name, "--max-posts", EXPECTED_POSTS])

    result = prefix.run(harness.UNITTESTS_EXE, env=CHILD_MAIN, timeout=RUN_TIMEOUT)
    assert result.returncode == 0, str(result)

    posts = posts_of(server)
    assert [p["status"] for p in posts] == [500] + [201] * len(SENT_EVENTS)
    assert all(p["path"] == "/v1/binary" for p in posts)
    assert all(p["header"] == [header_value] for p in posts)
    messages = [decode(bytes.fromhex(p["body"])) for p in posts]

    events = [m["installer_event"] for m in messages]
    assert [e["event_type"] for e in events] == [SENT_EVENTS[0]] + SENT_EVENTS
    # Numbered from 1 in the order they were made; the retry is the same message.
    assert [e["message_session_id"] for e in events] == [1] + list(range(1, 8))
    assert messages[0]["TSPMessageUUID"] == messages[1]["TSPMessageUUID"]
    assert len({m["TSPMessageUUID"] for m in messages}) == len(SENT_EVENTS)

    counters = [e["diagnostic_data"] for e in events]
    assert counters[0] == {"dumped_messages_total": 0, "dumps_total": 0, "messages_total": 7,
                           "send_attempts_total": 0, "successfully_sent_total": 0}
    assert counters[1]["send_attempts_total"] == 1 and counters[1]["successfully_sent_total"] == 0
    assert counters[-1]["send_attempts_total"] == 7
    assert counters[-1]["successfully_sent_total"] == 6

    first = messages[0]
    assert first["TSPSubmissionServerMetadata"] is None and first["UTCOffset"] == 0
    assert first["identifiers"] == {"network_installer_id": "installer-uuid",
                                    "session_guid": "3f2504e0-4f89-41d3-9a0c-0305e82c3301"}
    context = first["context"]
    assert context["application"] == {"name": None, "version": "52.0.1.2", "stream": "Steady"}
    assert context["campaign"] == {"name": "spring", "source": None, "medium": None}
    assert context["osname"] == "Windows"
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", context["osversion"])
    assert context["locale"] is None and context["referrer"] is None

    by_type = {e["event_type"]: e for e in events}
    assert by_type["controller_launched"]["controller_launched_details"] == {
        "payload_type": "tracking", "tracking_data": "{}", "run_immediately": False,
        "autoupdate": False, "silent": True, "command_line": "setup.exe",
        "package_architecture": "x64"}
    assert by_type["initial_settings_gathered"]["settings"] == {
        "make_default": True, "using_default_installation_folder": False,
        "installation_mode": 1, "installation_operation": 2,
        "using_privileged_installation_folder": False, "folder_tracking_data": "default"}
    page = by_type["page_transition"]["page_transitions"]
    assert (page["page_type"], page["changed_install_path_counter"],
            page["navigation_action"], page["failure_reason"]) == (2, 1, "next", None)
    fetch = by_type["fetching_primary_package"]
    assert fetch["description"] == "package"
    assert len(fetch["fetch_details"]) == 2
    assert fetch["fetch_details"][0]["headers"] == {"Content-Length": "1048576", "ETag": '"v1"'}
    assert (fetch["fetch_details"][0]["http_status"], fetch["fetch_details"][0]["chunk_end"]) == \
        (206, 1 << 20)
    assert fetch["fetch_details"][1]["headers"] == {} and fetch["fetch_details"][1]["ip"] is None
    assert by_type["version_verified"]["version_information"] == {"version": "52.0.1.2",
                                                                   "stream": "Steady"}
    assert (by_type["installer_step_finished"]["description"],
            by_type["installer_step_finished"]["counter"]) == ("copy", 7)
    assert by_type["controller_quitting"]["result"] is True
