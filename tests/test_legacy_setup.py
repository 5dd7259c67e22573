"""The bootstrap for older Windows from end to end, under Wine reporting
Windows XP: it fetches the installer over HTTPS from a server on loopback,
checks who signed it and which build it is, and hands over to it; whatever
is not genuine is never started.

The bootstrap is built here once more with its download host set to that
server (the setting a maker's build gives its redirector's name); the test
root certificate and every signing certificate are made at test time."""

import base64
import datetime
import hashlib
import http.server
import json
import pathlib
import shutil
import subprocess
import threading

import pefile
import pytest
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

import harness
from harness import mingw, netns, trust, wineprefix

PORT = 8443
EXPECTED_SIGNER = "Tarna Software AS"  # The branding document's signer.
SERVER = harness.ROOT / "tests" / "servers" / "legacy_download_server.py"
BUILD_DIR = harness.OUT / "tests" / "legacy_loopback"
BUILD_TIMEOUT = 300
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
TLS_ENABLED = 0xA80  # TLS 1.0 to 1.2: the bootstrap leaves it alone.
RUN_TIMEOUT = 90
RETRY_PAUSE = 6.0
DISPLAY_TIMEOUT = 20
FAILURE_CAPTION = "Dowloading Windows XP compatible installer"
OK_BUTTON_FROM_BOTTOM = 21
HOST = r"C:\dl\legacy_setup.exe"

# Answers --internal-version with $TARNA_TEST_VERSION ("-" for nothing), and
# otherwise records its command line in $TARNA_TEST_RECORD and ends with 7:
# the bootstrap's own result must not depend on it.
_INSTALLER = r"""
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && lstrcmpW(argv[1], L"--internal-version") == 0) {
    char answer[64] = "2130.75";
    GetEnvironmentVariableA("TARNA_TEST_VERSION", answer, sizeof(answer));
    if (lstrcmpA(answer, "-") != 0) fputs(answer, stdout);
    return 0;
  }
  wchar_t record[MAX_PATH];
  if (!GetEnvironmentVariableW(L"TARNA_TEST_RECORD", record, MAX_PATH)) return 1;
  const wchar_t* line = GetCommandLineW();
  char text[8192];
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof(text), NULL, NULL);
  HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  WriteFile(file, text, size - 1, &written, NULL);
  CloseHandle(file);
  return 7;
}
"""



# --- certificates --------------------------------------------------------------


class Identity:
    def __init__(self, folder, label, name, *, issuer=None, usage=ExtendedKeyUsageOID.CODE_SIGNING,
                 ca=False, valid=(-1, 365), dns=None):
        self.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name),
                             x509.NameAttribute(NameOID.ORGANIZATION_NAME, name)])
        now = datetime.datetime.now(datetime.timezone.utc)
        builder = (x509.CertificateBuilder()
                   .subject_name(subject)
                   .issuer_name(issuer.cert.subject if issuer else subject)
                   .public_key(self.key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now + datetime.timedelta(days=valid[0]))
                   .not_valid_after(now + datetime.timedelta(days=valid[1]))
                   .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
        if usage:
            builder = builder.add_extension(x509.ExtendedKeyUsage([usage]), critical=False)
        if dns:
            builder = builder.add_extension(x509.SubjectAlternativeName(
                [x509.DNSName(dns)]), critical=False)
        self.cert = builder.sign((issuer or self).key, hashes.SHA256())
        stem = folder / label
        self.cert_pem = stem.with_suffix(".crt")
        self.cert_der = stem.with_suffix(".der")
        self.key_pem = stem.with_suffix(".key")
        self.cert_pem.write_bytes(self.cert.public_bytes(serialization.Encoding.PEM))
        self.cert_der.write_bytes(self.cert.public_bytes(serialization.Encoding.DER))
        self.key_pem.write_bytes(self.key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
            serialization.NoEncryption()))


def sign(identity, source, target, *, nest=False, timestamp_url=None):
    subprocess.run(["osslsigncode", "sign", *(["-nest"] if nest else []),
                    *(["-t", timestamp_url] if timestamp_url else []),
                    "-certs", str(identity.cert_pem), "-key", str(identity.key_pem),
                    "-h", "sha256", "-in", str(source), "-out", str(target)],
                   check=True, capture_output=True, timeout=60)
    return target


@pytest.fixture(scope="module")
def kit(tmp_path_factory):
    """The loopback build, the certificates and every installer variant."""
    folder = tmp_path_factory.mktemp("legacy")
    root = Identity(folder, "root", "Tarna Test Root", usage=None, ca=True, valid=(-365, 3650))
    ids = {
        "tarna": Identity(folder, "tarna", EXPECTED_SIGNER, issuer=root),
        "foreign": Identity(folder, "foreign", "Other Publisher Ltd", issuer=root),
        "self_made": Identity(folder, "self_made", EXPECTED_SIGNER),
        "tls": Identity(folder, "tls", "localhost", issuer=root,
                        usage=ExtendedKeyUsageOID.SERVER_AUTH, dns="localhost"),
    }
    plain = mingw.build(_INSTALLER, folder / "installer.exe", flags=["-municode"])
    other = folder / "other.exe"  # Another file, for a signature copied from it.
    other.write_bytes(plain.read_bytes() + b"\0" * 512)
    files = {"genuine": sign(ids["tarna"], plain, folder / "genuine.exe"),
             "foreign": sign(ids["foreign"], plain, folder / "foreign.exe"),
             "self_made": sign(ids["self_made"], plain, folder / "self_made.exe")}
    files["dual"] = sign(ids["tarna"], files["foreign"], folder / "dual.exe", nest=True)
    files["forged_nest"] = sign(ids["self_made"], files["foreign"], folder / "forged.exe",
                                nest=True)
    files["copied_nest"] = copy_nested_signature(
        sign(ids["tarna"], sign(ids["foreign"], other, folder / "o1.exe"), folder / "o2.exe",
             nest=True), files["foreign"], folder / "copied.exe")
    # A certificate that has run out since, with and without a timestamp
    # from the time it was in force.
    expired = Identity(folder, "expired", EXPECTED_SIGNER, issuer=root, valid=(-30, -2))
    authority = Identity(folder, "tsa", "Tarna Test Timestamps", issuer=root,
                         usage=ExtendedKeyUsageOID.TIME_STAMPING, valid=(-60, 365))
    files["expired"] = sign(expired, plain, folder / "expired.exe")
    with TimestampAuthority(authority, days_ago=10) as url:
        files["expired_stamped"] = sign(expired, plain, folder / "stamped.exe", timestamp_url=url)
    altered = bytearray(files["genuine"].read_bytes())
    altered[0x500] ^= 0xFF  # Inside the code.
    files["altered"] = folder / "altered.exe"
    files["altered"].write_bytes(altered)
    return {"ids": ids, "root": root, "files": files, "bin": loopback_build()}


def copy_nested_signature(donor, target, output):
    """|target| with the nested signature of |donor| added to its own: a
    genuine signature by the expected signer, but made for another file."""
    donor_signer = first_signer(signature_of(donor))
    nested = [c for c in children(donor_signer) if c[0] == 0xA1]
    assert nested, "the donor has no nested signature"
    return with_signature(target, appended_to_first_signer(signature_of(target), nested[0][3]),
                          output)


def with_signature(target, pkcs7, output):
    """|target| with its certificate table holding |pkcs7| in place of its
    own signature."""
    table_offset, _, entry_offset = security_directory(target)
    body = pkcs7 + b"\0" * (-len(pkcs7) % 8)
    table = (8 + len(body)).to_bytes(4, "little") + (0x0200).to_bytes(2, "little") + \
        (0x0002).to_bytes(2, "little") + body
    image = bytearray(pathlib.Path(target).read_bytes()[:table_offset] + table)
    image[entry_offset + 4:entry_offset + 8] = len(table).to_bytes(4, "little")
    pathlib.Path(output).write_bytes(image)
    return output


def security_directory(path):
    image = pefile.PE(str(path), fast_load=True)
    entry = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    return entry.VirtualAddress, entry.Size, entry.get_file_offset()


def signature_of(path):
    offset, size, _ = security_directory(path)
    table = pathlib.Path(path).read_bytes()[offset:offset + size]
    return table[8:8 + tlv_end(table, 8) - 8]


# A little DER: enough to walk to a signature's first signer and rebuild it.
def tlv(data, offset):
    """(tag, content start, end) of the element at |offset|."""
    tag, length = data[offset], data[offset + 1]
    start = offset + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, start, start + length


def tlv_end(data, offset):
    return tlv(data, offset)[2]


def children(element):
    """(tag, start, end, bytes) of each element inside a constructed one."""
    _, start, end = tlv(element, 0)
    found, offset = [], start
    while offset < end:
        tag, _, stop = tlv(element, offset)
        found.append((tag, offset, stop, element[offset:stop]))
        offset = stop
    return found


def der(tag, content):
    length = len(content)
    if length < 0x80:
        return bytes([tag, length]) + content
    size = (length.bit_length() + 7) // 8
    return bytes([tag, 0x80 | size]) + length.to_bytes(size, "big") + content


def signed_data_path(pkcs7):
    """ContentInfo -> [0] -> SignedData -> signerInfos SET -> first SignerInfo."""
    content = children(pkcs7)[1][3]
    signed_data = children(content)[0][3]
    signer_infos = children(signed_data)[-1][3]
    return content, signed_data, signer_infos


def first_signer(pkcs7):
    return children(signed_data_path(pkcs7)[2])[0][3]


def appended_to_first_signer(pkcs7, element):
    """|pkcs7| whose first signer ends with |element| too (an unsigned
    attribute set)."""
    return with_first_signer(pkcs7, lambda signer: der(0x30, b"".join(
        c[3] for c in children(signer)) + element))


def with_first_signer(pkcs7, change):
    content, signed_data, signer_infos = signed_data_path(pkcs7)
    signers = [c[3] for c in children(signer_infos)]
    signer_infos = der(0x31, change(signers[0]) + b"".join(signers[1:]))
    signed_data = der(0x30, b"".join(c[3] for c in children(signed_data)[:-1]) + signer_infos)
    content = der(0xA0, signed_data)
    return der(0x30, children(pkcs7)[0][3] + content)


class TimestampAuthority:
    """An Authenticode timestamping service on loopback for the signing tool,
    which vouches that a signature existed |days_ago| days ago."""

    def __init__(self, identity, days_ago):
        self.identity, self.days_ago = identity, days_ago

    def __enter__(self):
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                request = base64.b64decode(self.rfile.read(int(self.headers["Content-Length"])))
                # TimeStampRequest: type, then ContentInfo { data, [0] { OCTET STRING } }.
                content = children(children(children(request)[1][3])[1][3])[0][3]
                answer = base64.b64encode(authority.countersign(content[tlv(content, 0)[1]:]))
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_port}/"

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def countersign(self, signature):
        """A PKCS #7 signed-data over |signature| whose signer says when."""
        cert = self.identity.cert
        when = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(
            days=self.days_ago)
        sha256 = der(0x30, oid("2.16.840.1.101.3.4.2.1") + b"\x05\x00")
        data_type = oid("1.2.840.113549.1.7.1")
        attributes = [
            der(0x30, oid("1.2.840.113549.1.9.3") + der(0x31, data_type)),
            der(0x30, oid("1.2.840.113549.1.9.5") + der(0x31, der(
                0x17, when.strftime("%y%m%d%H%M%SZ").encode()))),
            der(0x30, oid("1.2.840.113549.1.9.4") + der(0x31, der(
                0x04, hashlib.sha256(signature).digest()))),
        ]
        signed_attributes = b"".join(sorted(attributes))  # DER orders a SET OF.
        seal = self.identity.key.sign(der(0x31, signed_attributes), padding.PKCS1v15(),
                                      hashes.SHA256())
        serial = cert.serial_number.to_bytes((cert.serial_number.bit_length() + 8) // 8, "big")
        signer = der(0x30, der(0x02, b"\x01")
                     + der(0x30, cert.issuer.public_bytes() + der(0x02, serial))
                     + sha256 + der(0xA0, signed_attributes)
                     + der(0x30, oid("1.2.840.113549.1.1.1") + b"\x05\x00")
                     + der(0x04, seal))
        signed_data = der(0x30, der(0x02, b"\x01") + der(0x31, sha256)
                          + der(0x30, data_type + der(0xA0, der(0x04, signature)))
                          + der(0xA0, cert.public_bytes(serialization.Encoding.DER))
                          + der(0x31, signer))
        return der(0x30, oid("1.2.840.113549.1.7.2") + der(0xA0, signed_data))


def oid(dotted):
    parts = [int(p) for p in dotted.split(".")]
    body = bytes([parts[0] * 40 + parts[1]])
    for value in parts[2:]:
        chunk = [value & 0x7F]
        while value > 0x7F:
            value >>= 7
            chunk.insert(0, 0x80 | (value & 0x7F))
        body += bytes(chunk)
    return der(0x06, body)


def loopback_build():
    """The bootstrap and its host, with the download host set to the server."""
    with wineprefix.file_lock(BUILD_DIR.with_suffix(".lock"), timeout=BUILD_TIMEOUT):
        if not (BUILD_DIR / "build.ninja").exists():
            subprocess.run(["cmake", "-S", str(harness.ROOT / "legacy_setup"), "-B",
                            str(BUILD_DIR), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            f"-DCMAKE_TOOLCHAIN_FILE={harness.ROOT}/cmake/mingw-i686.cmake",
                            "-DTARNA_MINGW_THREADS=win32",
                            f"-DTARNA_LEGACY_DOWNLOAD_HOST=localhost:{PORT}"],
                           check=True, capture_output=True, timeout=BUILD_TIMEOUT)
        subprocess.run(["cmake", "--build", str(BUILD_DIR)], check=True, capture_output=True,
                       timeout=BUILD_TIMEOUT)
    return BUILD_DIR / "bin"


# --- running the bootstrap -------------------------------------------------------


@pytest.fixture
def xp(prefix, kit):
    """A prefix that reports Windows XP, trusts the test root and lets the
    download use TLS, with a screen of its own (the bootstrap shows a
    window); the host lies in C:\\dl."""
    start_display(prefix)
    prefix.set_windows_version("winxp")
    trust.trust_root(prefix, kit["root"].cert_der)
    set_secure_protocols(prefix, TLS_ENABLED)
    folder = prefix.drive_c / "dl"
    folder.mkdir()
    shutil.copy(kit["bin"] / "legacy_setup.exe", folder / "legacy_setup.exe")
    return prefix


def start_display(prefix):
    """An X server for the prefix, started before its first Wine process so
    that Wine's desktop takes it."""
    xvfb = prefix.netns.spawn(["Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                               "-screen", "0", "800x600x24"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    number = netns._read_line(xvfb.stdout, DISPLAY_TIMEOUT).decode().strip()
    assert number.isdigit(), "Xvfb did not start"
    prefix.display = f":{number}"
    prefix.env = {**prefix.env, "DISPLAY": prefix.display}


class MessageBoxWatcher:
    """Answers the bootstrap's failure message with OK, as a user would, and
    remembers that it was shown."""

    def __init__(self, prefix):
        self.prefix, self.seen, self._stop = prefix, False, threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _xdotool(self, *args):
        return subprocess.run(self.prefix.command(["xdotool", *args]), capture_output=True,
                              text=True, timeout=10, env={"DISPLAY": self.prefix.display})

    def _watch(self):
        while not self._stop.wait(0.3):
            found = self._xdotool("search", "--name", f"^{FAILURE_CAPTION}$").stdout.split()
            if not found:
                continue
            self.seen = True
            # Without a window manager nothing has the keyboard focus, so
            # the OK button (centred at the bottom) is clicked.
            shape = dict(line.split("=", 1) for line in self._xdotool(
                "getwindowgeometry", "--shell", found[0]).stdout.split())
            if "WIDTH" in shape:
                self._xdotool("mousemove", "--window", found[0], str(int(shape["WIDTH"]) // 2),
                              str(int(shape["HEIGHT"]) - OK_BUTTON_FROM_BOTTOM), "click", "1")

    def stop(self):
        self._stop.set()
        self._thread.join(15)


def set_secure_protocols(prefix, value, kind="REG_DWORD"):
    result = prefix.run("reg", "add", INTERNET_SETTINGS, "/v", "SecureProtocols", "/t", kind,
                        "/d", str(value), "/f")
    assert result.returncode == 0, str(result)


def start_server(prefix, kit, installer, plan="full", redirect=None):
    tls = kit["ids"]["tls"]
    server, _ = prefix.netns.start_server(
        ["/usr/bin/python3", SERVER, str(PORT), tls.cert_pem, tls.key_pem,
         kit["files"][installer], plan, *([redirect] if redirect else [])])
    return server


def requests(server):
    return [json.loads(line) for line in server.output if line.startswith(b"{")]


def file_requests(server):
    """Requests for the file itself; every attempt asks the redirector first."""
    return [r for r in requests(server) if r["path"] == "/files/installer.exe"]


class Run:
    def __init__(self, prefix, result):
        self.result = result
        record = prefix.drive_c / "record.txt"
        self.installer_command = record.read_text() if record.exists() else None
        self.leftovers = sorted(p.name for p in prefix.temp.glob("legacy_setup xp*.exe"))


def run_bootstrap(prefix, *args, version=None):
    env = {"TARNA_TEST_RECORD": "C:\\record.txt"}
    if version is not None:
        env["TARNA_TEST_VERSION"] = version
    watcher = MessageBoxWatcher(prefix)
    try:
        result = prefix.run(prefix.drive_c / "dl" / "legacy_setup.exe", *args, env=env,
                            timeout=RUN_TIMEOUT)
    finally:
        watcher.stop()
    run = Run(prefix, result)
    run.told_failure = watcher.seen
    return run


def assert_handed_over(run, *args):
    """The installer ran with the host's command line and is gone again."""
    assert run.result.returncode == 0, str(run.result)
    assert not run.told_failure
    command = run.installer_command
    assert command is not None, "the installer did not run"
    target = command[1:command.index('"', 1)]
    assert target.startswith("C:\\users\\") and target.endswith("\\legacy_setup xp.exe")
    assert command.endswith(f' --tracking-data-source-executable="{HOST}"')
    assert " ".join(args) in command
    assert run.leftovers == []


@pytest.mark.parametrize("installer, version", [
    ("genuine", None),
    ("genuine", "2130.75.9"),
    ("dual", None),  # Another publisher's signature first, ours nested in it.
    ("expired_stamped", None),  # Run out since, but timestamped while in force.
])
def test_genuine_installer_is_fetched_run_with_the_command_line_and_deleted(
        xp, kit, installer, version):
    server = start_server(xp, kit, installer)
    run = run_bootstrap(xp, "--silent", "--language=de", version=version)
    assert_handed_over(run, "--silent --language=de")
    assert [r["path"] for r in requests(server)] == ["/tarna/winxpvista/windows",
                                                       "/files/installer.exe"]


@pytest.mark.parametrize("installer, version, redirect", [
    ("foreign", None, None),
    ("self_made", None, None),  # Our name on a certificate of no trusted root.
    ("forged_nest", None, None),  # The same, nested in another publisher's genuine one.
    ("copied_nest", None, None),  # Our genuine signature, made for another file.
    ("altered", None, None),
    ("expired", None, None),  # Run out, and nothing says it was in force.
    ("genuine", "2130.74", None),
    ("genuine", "2830.34", None),
    ("genuine", "2130", None),
    ("genuine", "0.80", None),
    ("genuine", "+2130.80", None),
    ("genuine", "x.80", None),
    ("genuine", "-", None),  # No answer at all.
    ("genuine", None, f"https://evillocalhost:{PORT}/files/installer.exe"),
    ("genuine", None, f"https://elsewhere.example:{PORT}/files/installer.exe"),
])
def test_what_is_not_genuine_is_refused_and_never_started(xp, kit, installer, version,
                                                           redirect):
    server = start_server(xp, kit, installer, redirect=redirect)
    run = run_bootstrap(xp, "--silent", version=version)
    assert run.result.returncode == 101, str(run.result)
    assert run.told_failure
    assert run.installer_command is None
    assert run.leftovers == []
    if redirect:  # The refused host is never contacted.
        assert [r["path"] for r in requests(server)] == ["/tarna/winxpvista/windows"]


@pytest.mark.parametrize("plan, ranges", [
    ("cut:5000,range", [None, "bytes=5000-"]),
    # A server that ignores the range sends the whole file again; it
    # replaces what came before rather than being appended to it.
    ("cut:5000,full", [None, "bytes=5000-"]),
    # A busy server's page never ends up in the file.
    ("503,full", [None, None]),
])
def test_interrupted_and_refused_transfers_still_deliver_the_file(xp, kit, plan, ranges):
    server = start_server(xp, kit, "genuine", plan=plan)
    assert_handed_over(run_bootstrap(xp))
    assert [r["range"] for r in file_requests(server)] == ranges


def test_a_resume_that_brings_nothing_waits_before_the_next_attempt(xp, kit):
    server = start_server(xp, kit, "genuine", plan="cut:5000,empty206,range")
    assert_handed_over(run_bootstrap(xp))
    files = file_requests(server)
    assert [r["range"] for r in files] == [None, "bytes=5000-", "bytes=5000-"]
    assert files[1]["time"] - files[0]["time"] < RETRY_PAUSE / 2  # Progress: at once.
    assert files[2]["time"] - files[1]["time"] >= RETRY_PAUSE - 0.5  # Nothing: a counted retry.


@pytest.mark.parametrize("kind, value, raised", [
    ("missing", None, 0xA0),
    ("REG_DWORD", 0x28, 0xA8),
    ("REG_DWORD", 0xA00, None),  # Names newer protocols only: left as it is.
    ("REG_SZ", "32", None),  # Not a number we can read: left as it is.
])
def test_tls_setting_is_raised_and_the_host_started_again(xp, kit, kind, value, raised):
    if kind == "missing":
        xp.run("reg", "delete", INTERNET_SETTINGS, "/v", "SecureProtocols", "/f")
    else:
        set_secure_protocols(xp, value, kind)
    start_server(xp, kit, "genuine")
    run = run_bootstrap(xp, "--silent")
    record = xp.drive_c / "record.txt"
    if raised is None:
        assert_handed_over(run, "--silent")
        return
    # This run ends at once; the one it started does the download.
    assert run.result.returncode == 101, str(run.result)
    assert xp.reg_value(INTERNET_SETTINGS, "SecureProtocols") == hex(raised)
    harness.proc.wait_for(lambda: record.exists() and record.stat().st_size > 0,
                          timeout=RUN_TIMEOUT, what="the relaunched download")
    assert record.read_text().endswith(f' --tracking-data-source-executable="{HOST}"')
