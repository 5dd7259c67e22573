"""Crash reports as the collector receives them. The installer's own upload
code sends a report of a real minidump to a collector on loopback, which
takes the body apart with Python's standard email package: one multipart
POST each, gzip-compressed when the report was queued, carrying the crash
keys of the crashed process (chunked values joined, its session id left
out) and the times, memory figures and product fields the reporter adds."""

import json
import pathlib
import re
import sys
import time

import pytest

import harness
from harness import mingw
from test_network_install import _TRUST_ROOT

HERE = pathlib.Path(__file__).resolve().parent
COLLECTOR = HERE / "servers" / "crash_collector.py"
BRANDING = json.loads((HERE.parent / "host" / "branding" / "branding.json").read_text())
# By name for HTTPS: Wine's WinHTTP matches the certificate's names, not
# its addresses.
COLLECTOR_URLS = {"http": "http://127.0.0.1:9001/crash/submit",
                  "https": "https://localhost:9443/crash/submit"}
URL_VARIABLE = "TARNA_ALTERNATIVE_CRASH_SERVER_URL"
RUN_TIMEOUT = 120
OUTPUT_WAIT = 10
MINIDUMP_SIGNATURE = b"MDMP".hex()
LONG_TEST_NAME = ("upload-0123456789-0123456789-0123456789-0123456789-0123456789-0123456789"
                  "-0123456789-end")
NUMBERS = ["StartupTime", "CrashTime", "mem_load", "mem_page_file_avail", "mem_page_file_total",
           "mem_physical_avail", "mem_physical_total", "mem_virtual_size",
           "process_page_file_peak_usage", "process_page_file_usage", "process_private_usage",
           "process_working_set_peak_size", "process_working_set_size"]


def start_collector(prefix, tmp_path, scheme="http"):
    """The collector in the test's namespace; over HTTPS with a root that
    the prefix trusts."""
    extra = []
    if scheme == "https":
        extra = ["--https", tmp_path / "root.der"]
    server, _ = prefix.netns.start_server([sys.executable, COLLECTOR, "--timeout", RUN_TIMEOUT,
                                           *extra])
    if scheme == "https":
        trust = mingw.build(_TRUST_ROOT, tmp_path / "trust_root.exe",
                            flags=["-municode", "-lcrypt32"])
        result = prefix.run(trust, prefix.windows_path(tmp_path / "root.der"))
        assert result.returncode == 0, str(result)
    return server


def posts_of(server, expected=1):
    deadline = time.monotonic() + OUTPUT_WAIT
    while True:
        posts = [json.loads(line) for line in list(server.output) if line.startswith(b"{")]
        if len(posts) >= expected or time.monotonic() > deadline:
            return posts
        time.sleep(0.1)


def run_child(prefix, name, scheme="http"):
    result = prefix.run(harness.UNITTESTS_EXE, f"--gtest_filter=CrashReportUploadChild.{name}",
                        "--gtest_also_run_disabled_tests",
                        env={URL_VARIABLE: COLLECTOR_URLS[scheme]}, timeout=RUN_TIMEOUT)
    assert result.returncode == 0 and "[  PASSED  ] 1 test" in result.stdout, str(result)


def single_values(post):
    fields = post["fields"]
    repeated = [name for name, values in fields.items() if len(values) != 1]
    assert not repeated, f"fields sent more than once: {repeated}"
    return {name: values[0] for name, values in fields.items()}


def assert_minidump_part(post):
    assert post["defects"] == [] and "error" not in post, post
    assert re.fullmatch(r"multipart/form-data; boundary=\S+", post["content_type"])
    [dump] = post["files"]
    assert dump["name"] == "upload_file_minidump"
    assert re.fullmatch(r"tarna-crashlog-\d+-1\.dmp", dump["filename"])
    assert dump["content_type"] == "application/octet-stream"
    assert dump["head"].startswith(MINIDUMP_SIGNATURE) and dump["size"] > 1000


def assert_reporter_fields(fields):
    assert all(re.fullmatch(r"\d+", fields[name]) for name in NUMBERS), fields
    assert int(fields["StartupTime"]) <= int(fields["CrashTime"]) <= time.time() + 5
    assert 0 < int(fields["InstallTime"]) <= time.time() + 5
    assert 0 <= int(fields["mem_load"]) <= 100
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", fields["ver"])
    assert re.fullmatch(r"\d{14}", fields["BuildID"])
    assert re.fullmatch(r"-?\d+", fields["UBN"])
    assert fields["ReleaseChannel"]
    assert fields["symbols-package"] == "browser-syms"


@pytest.mark.parametrize("scheme", ["http", "https"])
def test_a_queued_client_report_arrives_as_one_gzip_form_with_its_keys(prefix, tmp_path, scheme):
    collector = start_collector(prefix, tmp_path, scheme)
    run_child(prefix, "DISABLED_QueueAClientReport", scheme)

    [post] = posts_of(collector)
    assert post["path"] == "/crash/submit"
    assert post["content_encoding"] == "gzip"
    assert_minidump_part(post)
    fields = single_values(post)
    assert fields["ptype"] == "installer" and fields["plat"] == "Win32"
    assert fields["trauto_test"] == LONG_TEST_NAME
    assert "crash_guid" not in fields and "ptime" not in fields
    assert int(fields["CrashTime"]) - int(fields["StartupTime"]) == 1  # ptime of 1500 ms.
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert_reporter_fields(fields)


def test_a_crash_reporters_own_report_is_sent_at_once_uncompressed(prefix, tmp_path):
    collector = start_collector(prefix, tmp_path)
    run_child(prefix, "DISABLED_UploadASelfReportNow")

    [post] = posts_of(collector)
    assert post["content_encoding"] is None
    assert_minidump_part(post)
    fields = single_values(post)
    assert fields["ptype"] == "crash_reporter"
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert_reporter_fields(fields)
