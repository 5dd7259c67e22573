"""The statistics collector on loopback, and the messages it receives,
decoded with an independent Avro implementation against its own schema."""

import io
import json
import re
import sys
import time

import avro.io
import avro.schema

from . import paths

COLLECTOR = paths.ROOT / "tests" / "servers" / "stats_collector.py"
SCHEMA = avro.schema.parse((paths.ROOT / "tests" / "data" /
                            "tarna_desktop_installer.avsc").read_text())
FRAME = bytes([0x00, 0x00, 0x00, 0x01, 0x22])  # marker and schema id 290
BUILD_SETTINGS = paths.OUT / "build" / "generated" / "desktop" / "common" / "branding" / \
    "build_settings.h"
# How long a collector started for a run waits for its posts.
COLLECTOR_TIMEOUT = 180
# After the run the collector's last lines may still be on their way.
OUTPUT_WAIT = 5


def build_setting(name):
    match = re.search(rf'{name}\[\] = "([^"]*)"', BUILD_SETTINGS.read_text())
    assert match, f"{name} missing from {BUILD_SETTINGS}"
    return match.group(1)


def decode(body):
    """The message in `body`, which must hold the frame and exactly one record."""
    assert body[:5] == FRAME
    stream = io.BytesIO(body[5:])
    record = avro.io.DatumReader(SCHEMA).read(avro.io.BinaryDecoder(stream))
    assert stream.tell() == len(body) - 5, "bytes left over after the record"
    return record


def start_collector(prefix, *extra):
    server, _ = prefix.netns.start_server(
        [sys.executable, COLLECTOR, "--header", build_setting("kStatsRequestHeaderName"),
         "--timeout", COLLECTOR_TIMEOUT, *extra])
    return server


def collector_lines(server):
    time.sleep(OUTPUT_WAIT)
    return [json.loads(line) for line in list(server.output) if line.startswith(b"{")]


def posts(server):
    return [line for line in collector_lines(server) if "body" in line]
