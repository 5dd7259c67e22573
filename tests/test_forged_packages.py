"""What an attacker can make of a genuine signature, and of a download
server that misbehaves, under Wine against servers on loopback: a signed
program that carries an archive where its signature does not reach,
signatures that the system's verifier accepts and the maker never made (a
signed digest swapped, weak digests, the maker's name where it does not
count, a certificate not meant for signing code) as the package, a partner
program and the bootstrap's download, partner content that would stand in
for the browser's own files or steer how Windows loads them, and a
bootstrap download that would never end. Each is refused with its result code and its
log line, and nothing of it is installed, run or left behind; what is
genuine still goes through."""

import pathlib
import shutil
import subprocess
import threading
import time

import pytest

import harness
from harness import mingw, trust
from harness.packaging import SAMPLE_APP
from harness.authenticode import (appended_to_first_signer, der, oid, security_directory, sign,
                                  signature_of, with_signature)
from harness.bootstrap import (RETRY_PAUSE, assert_handed_over, file_requests, run_bootstrap,
                               start_server)
from harness.results import ExitCode
from harness.servers import (EXPECTED_SIGNER, NETWORK_BACKEND_TIMEOUT, SIGNATURE_REFUSED,
                             assert_nothing_installed, installed_version_folder, run_setup,
                             serve_reply, sha256, signing, url, wait_for_network_backends)

# What an attacker makes of the maker's name and signatures -> the line with
# which the signer check refuses it.
FORGERIES = signing.FORGERIES
# The maker's SHA-1 signature with its SHA-256 one nested in it.
DUAL_SHA1_SHA256 = "dual_sha1_sha256"
PROGRAM_REFUSED = 'Skipping additional file "{}": a program that its maker did not sign'

UNSIGNED_DATA = "The file holds data outside its signature"
# The bootstrap's bounds on a download: its size, and how long one request
# may go without an answer.
DOWNLOAD_LIMIT = 256 << 20
SOCKET_SLACK = 16 << 20
REQUEST_TIMEOUT = 30
# A small program of the maker's: anything it signed may serve an attacker.
_PROGRAM = "int main(void) { return 0; }\n"
# A self-extracting component that only says, in a file of its own, that it
# ran.
_SFX = r"""
#include <stdio.h>
int main(void) {
  FILE* file = fopen("C:\\sfx_runs.txt", "a");
  return file && fputs("ran\n", file) >= 0 && fclose(file) == 0 ? 0 : 1;
}
"""
# The Authenticode attribute type of an unsigned attribute that nothing reads.
UNREAD_ATTRIBUTE_OID = "1.3.6.1.4.1.55555.1"


def grow_certificate_table(signed, extra, output):
    """|signed| with |extra| put inside its certificate table, both of the
    table's size fields grown to cover it: the signed digest is unchanged."""
    offset, size, entry = security_directory(signed)
    image = bytearray(pathlib.Path(signed).read_bytes())
    assert len(image) == offset + size
    image += extra + b"\0" * (-len(extra) % 8)
    grown = size + len(extra) + (-len(extra) % 8)
    image[offset:offset + 4] = grown.to_bytes(4, "little")
    image[entry + 4:entry + 8] = grown.to_bytes(4, "little")
    pathlib.Path(output).write_bytes(image)
    return output


def carry_in_signature(signed, extra, output):
    """|signed| whose signer carries |extra| in an unsigned attribute: the
    signature still verifies, and its table holds nothing else."""
    attribute = der(0x30, oid(UNREAD_ATTRIBUTE_OID) + der(0x31, der(0x04, extra)))
    pkcs7 = appended_to_first_signer(signature_of(signed), der(0xA1, attribute))
    return with_signature(signed, pkcs7, output)


def logs_of(prefix):
    return "".join(text for _, text in prefix.installer_logs())


# --- the package of a signed installer ------------------------------------------


@pytest.fixture(scope="module")
def forged(packaged, tmp_path_factory):
    """A signed installer and its root; packages made from a small program
    that the maker signed, with the archive tucked where the signature does
    not reach; and partner files."""
    folder = tmp_path_factory.mktemp("forged")
    root = signing.Identity(folder, "root", "Forgery Test Root", ca=True)
    maker = signing.Identity(folder, "maker", EXPECTED_SIGNER, issuer=root)
    foreign = signing.Identity(folder, "foreign", "Other Publisher Ltd", issuer=root)
    program = mingw.build(_PROGRAM, folder / "program.exe")
    archive = (packaged / "tarna_package").read_bytes()
    signed_program = sign(maker, program, folder / "signed_program.exe")
    stub = folder / "stub.exe"
    stub.write_bytes(program.read_bytes() + archive)
    # The package as the maker ships it: its own setup.exe, which runs the
    # steps and checks what it installs, is signed too.
    unpacked = folder / "signed_contents"
    shutil.copytree(packaged / "unpacked", unpacked)
    (unpacked / "setup.exe").unlink()
    sign(maker, harness.SETUP_EXE, unpacked / "setup.exe")
    subprocess.run(["7zz", "a", "-t7z", "-mx=1", "-bd", "-bso0", str(folder / "signed.7z"), "."],
                   check=True, cwd=unpacked, timeout=120)
    signed_stub = folder / "signed_stub.exe"
    signed_stub.write_bytes(program.read_bytes() + (folder / "signed.7z").read_bytes())
    packages, programs, archives = (folder / name for name in ("packages", "programs", "sfx"))
    for made in (packages, programs, archives):
        made.mkdir()
    sfx = mingw.build(_SFX, archives / "sfx.exe")
    return {
        "signed_setup": sign(maker, signed_stub, folder / "signed_setup.exe"),
        "sfx": signing.forge_signatures(archives, archives, root, EXPECTED_SIGNER, sfx),
        **signing.forge_signatures(packages, packages, root, EXPECTED_SIGNER, stub),
        "programs": signing.forge_signatures(programs, programs, root, EXPECTED_SIGNER, program),
        "root": pathlib.Path(root.der),
        "installer": sign(maker, harness.SETUP_EXE, folder / "setup.exe"),
        "in_table": grow_certificate_table(signed_program, archive, folder / "in_table.exe"),
        "in_signature": carry_in_signature(signed_program, archive, folder / "in_signature.exe"),
        # Another publisher's signature first, the maker's nested in it.
        "dual": sign(maker, sign(foreign, stub, folder / "foreign.exe"), folder / "dual.exe",
                     nest=True),
        "maker_program": signed_program,
        "foreign_program": sign(foreign, program, folder / "foreign_program.exe"),
        "unsigned_program": program,
    }


def install_signed(prefix, forged, tmp_path, package, components=()):
    trust.trust_root(prefix, forged["root"])
    path = forged[package]
    reply = {"installer": url("http", "ok", "forged-package", path=path),
             "installer_checksum": sha256(path), "components": list(components)}
    return run_setup(prefix, serve_reply(tmp_path, "forged-service", reply),
                     installer=forged["installer"])


@pytest.mark.parametrize("package, logged", [
    # The table's size fields grown over an archive: the signature is
    # refused.
    ("in_table", [SIGNATURE_REFUSED, UNSIGNED_DATA]),
    # An archive inside the signature itself, which verifies: only what the
    # signature covers is searched for the archive, and none is there.
    ("in_signature", ["Archive unpacking failed with error 11"]),
])
def test_an_archive_outside_the_signature_is_never_the_package(prefix, forged, service, tmp_path,
                                                               package, logged):
    result = install_signed(prefix, forged, tmp_path, package)
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    logs = logs_of(prefix)
    assert all(line in logs for line in logged), logs[-3000:]
    assert_nothing_installed(prefix)


@pytest.mark.parametrize("package", [*FORGERIES, "dual", DUAL_SHA1_SHA256])
def test_only_a_package_that_the_maker_signed_installs(prefix, forged, service, tmp_path,
                                                       package):
    result = install_signed(prefix, forged, tmp_path, package)
    if package not in FORGERIES:  # Another's or a weak signature, with the maker's nested.
        assert result.returncode == 0, str(result)
        wait_for_network_backends(prefix)
        _, _, version_folder = installed_version_folder(prefix)
        assert (version_folder / "tarna.exe").read_bytes() == \
            (SAMPLE_APP / "tarna.exe").read_bytes()
        return
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    logs = logs_of(prefix)
    assert SIGNATURE_REFUSED in logs and FORGERIES[package] in logs, logs[-3000:]
    assert_nothing_installed(prefix)


# --- partner content ---------------------------------------------------------------


STEERS_LOADING = "the name would steer how Windows loads a file of the {}"
# name -> (file it is made of, None when it is placed, else the end of the
# line that skips it)
PARTNER_CASES = {
    "partner_start_page.html": ("html", None),
    "partner_helper.dll": ("maker_program", None),
    "partner_dual.dll": (f"programs/{DUAL_SHA1_SHA256}", None),
    # The browser itself, in another case: the package's own file stays.
    "TARNA.EXE": ("maker_program", "the name would replace a file of the package"),
    # Beside the browser, where it would load them.
    "version.dll": ("unsigned_program", "a program that its maker did not sign"),
    "winmm.dll": ("foreign_program", "a program that its maker did not sign"),
    # What Windows reads when it starts the browser, or the installer copy in
    # the unpack folder: refused by name, whoever signed the content.
    "tarna.exe.local": ("maker_program", STEERS_LOADING.format("package")),
    "Tarna.exe.manifest": ("maker_program", STEERS_LOADING.format("package")),
    "tarna.exe.config": ("maker_program", STEERS_LOADING.format("package")),
    "setup.exe.local/version.dll": ("maker_program", STEERS_LOADING.format("unpack folder")),
    "setup.exe.manifest": ("maker_program", STEERS_LOADING.format("unpack folder")),
    # Devices, in any folder.
    "CLOCK$": ("html", "the name would leave the unpack folder"),
    "conout$.txt": ("html", "the name would leave the unpack folder"),
    # Programs under the maker's name that the maker never signed.
    **{f"partner_{forgery}.dll": (f"programs/{forgery}", "a program that its maker did not sign")
       for forgery in FORGERIES},
}


def component_lines(logs, name):
    """The log's lines on the component |name|, up to the one that skips it."""
    skipped = logs.index(f'Skipping additional file "{name}"')
    return logs[logs.rfind("Preparing to download an additional file", 0, skipped):skipped]


def test_partner_content_never_stands_in_for_the_browser(prefix, forged, service, tmp_path):
    html = tmp_path / "page.html"
    html.write_bytes(b"<p>partner start page</p>\n")
    files = {**forged, "html": html,
             **{f"programs/{name}": path for name, path in forged["programs"].items()}}
    components = [{"type": "partner_content", "filename": name, "archive": 0,
                   "checksum": sha256(files[source]),
                   "location": url("http", "ok", f"partner-{index}", path=files[source])}
                  for index, (name, (source, _)) in enumerate(PARTNER_CASES.items())]
    result = install_signed(prefix, forged, tmp_path, "dual", components)
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)

    folder, status, version_folder = installed_version_folder(prefix)
    assert (version_folder / "tarna.exe").read_bytes() == (SAMPLE_APP / "tarna.exe").read_bytes()
    installed = {str(p.relative_to(version_folder)).lower() for p in version_folder.rglob("*")}
    logs = logs_of(prefix)
    recorded = {str(name).replace("\\", "/").rsplit("/", 1)[-1] for name in status["files"]}
    for name, (source, refusal) in PARTNER_CASES.items():
        if refusal is None:
            assert (version_folder / name).read_bytes() == pathlib.Path(
                files[source]).read_bytes(), name
            assert name in recorded, name
            continue
        assert f'Skipping additional file "{name}": {refusal}' in logs, name
        if name.lower() != "tarna.exe":
            assert name.lower() not in installed and name not in recorded, name
        forgery = source.removeprefix("programs/")
        if forgery in FORGERIES:  # The signer check said why.
            assert FORGERIES[forgery] in component_lines(logs, name), name


def test_a_self_extracting_component_runs_only_under_the_makers_signature(prefix, forged, service,
                                                                       tmp_path):
    archives = [*FORGERIES, DUAL_SHA1_SHA256]
    components = [{"type": "partner_content", "archive": 1, "checksum": sha256(path),
                   "location": url("http", "ok", f"sfx-{name}", path=path)}
                  for name, path in ((name, forged["sfx"][name]) for name in archives)]
    result = install_signed(prefix, forged, tmp_path, "dual", components)
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    # Only the genuine one, the last, ran; each forgery was refused, and why.
    assert (prefix.drive_c / "sfx_runs.txt").read_text() == "ran\n"
    logs = logs_of(prefix)
    per_component = logs.split("Preparing to download an additional file")[1:]
    assert len(per_component) == len(archives), logs[-3000:]
    for name, lines in zip(archives, per_component):
        if name in FORGERIES:
            assert "is refused:" in lines and FORGERIES[name] in lines, (name, lines)


def test_files_put_beside_the_package_after_the_fetchers_check_are_refused(prefix, forged, service,
                                                                          tmp_path):
    """The backend installs from the user's unpack folder, which the user
    can change once the front end has checked it: a partner program swapped
    for an unsigned one, and a library planted there and added to the list,
    are refused by the backend's own check."""
    trust.trust_root(prefix, forged["root"])
    partner = forged["maker_program"]
    reply = {"installer": url("http", "ok", "forged-package", path=forged["signed_setup"]),
             "installer_checksum": sha256(forged["signed_setup"]),
             "components": [{"type": "partner_content", "filename": "partner_helper.dll",
                             "archive": 0, "checksum": sha256(partner),
                             "location": url("http", "ok", "partner", path=partner)}]}
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(forged["installer"].read_bytes())
    running = prefix.start(setup, "--silent",
                           f"--internal-package-server={serve_reply(tmp_path, 'planted', reply)}")

    # The fetcher writes its list last, once every file passed its checks.
    def listed():
        return next(prefix.installer_temp.glob("tarna_package_*/files_list"), None)
    harness.proc.wait_for(lambda: listed() or running.poll() is not None,
                          timeout=NETWORK_BACKEND_TIMEOUT, what="the fetcher's list")
    files_list = listed()
    assert files_list, "the run ended before the fetcher listed its files"
    unsigned = forged["unsigned_program"].read_bytes()
    (files_list.parent / "partner_helper.dll").write_bytes(unsigned)
    (files_list.parent / "version.dll").write_bytes(unsigned)
    with open(files_list, "ab") as listing:
        listing.write(b"version.dll\r\n")

    assert prefix.finish(running, timeout=NETWORK_BACKEND_TIMEOUT) == 0
    wait_for_network_backends(prefix)
    _, status, version_folder = installed_version_folder(prefix)
    assert (version_folder / "tarna.exe").read_bytes() == (SAMPLE_APP / "tarna.exe").read_bytes()
    assert not (version_folder / "partner_helper.dll").exists()
    assert not (version_folder / "version.dll").exists()
    recorded = {str(name).replace("\\", "/").rsplit("/", 1)[-1] for name in status["files"]}
    assert not recorded & {"partner_helper.dll", "version.dll"}, recorded
    logs = logs_of(prefix)
    for name in ("partner_helper.dll", "version.dll"):
        assert f'Refusing the file "{name}": a program that its maker did not sign' in logs


# --- the bootstrap ---------------------------------------------------------------


@pytest.fixture(scope="module")
def bootstrap_kit(kit, tmp_path_factory):
    """The bootstrap's kit with the genuine installer carrying more in its
    certificate table, and under each forged signature."""
    folder = tmp_path_factory.mktemp("forged_bootstrap")
    archive_start = b"7z\xbc\xaf\x27\x1c" + b"\0" * 4090
    kit["files"]["in_table"] = grow_certificate_table(kit["files"]["genuine"], archive_start,
                                                      folder / "in_table.exe")
    kit["files"].update(signing.forge_signatures(folder, folder, kit["root"], EXPECTED_SIGNER,
                                                 kit["files"]["unsigned"]))
    return kit


def assert_refused(run):
    assert run.result.returncode == 101, str(run.result)
    assert run.told_failure
    assert run.installer_command is None
    assert run.leftovers == []


@pytest.mark.parametrize("installer", ["in_table", *FORGERIES, DUAL_SHA1_SHA256])
def test_bootstrap_runs_only_a_download_that_the_maker_signed(xp, bootstrap_kit, installer):
    start_server(xp, bootstrap_kit, installer)
    run = run_bootstrap(xp, "--silent")
    if installer == DUAL_SHA1_SHA256:
        assert_handed_over(run, "--silent")
    else:
        assert_refused(run)


# plan -> how many requests for the file, at most
@pytest.mark.parametrize("plan, requests_at_most", [
    # Every resume answered with the whole file again, under a length it
    # never delivers: each restart is a counted attempt.
    ("liar", 13),
    ("huge", 1),  # A length past the size limit.
    ("endless", 1),  # A body that never ends stops at the size limit.
])
def test_bootstrap_download_that_would_never_end_fails(xp, bootstrap_kit, plan,
                                                       requests_at_most):
    server = start_server(xp, bootstrap_kit, "genuine", plan=plan)
    started = time.monotonic()
    assert_refused(run_bootstrap(xp))
    files = file_requests(server)
    assert 1 <= len(files) <= requests_at_most, files
    if plan == "liar":  # Restarts follow one another without the retry pause.
        assert time.monotonic() - started < RETRY_PAUSE * 3
    if plan == "endless":  # The bootstrap stopped reading at its limit.
        harness.proc.wait_for(lambda: endless_sent(server) is not None, timeout=30,
                              what="the endless body's end")
        assert endless_sent(server) < DOWNLOAD_LIMIT + SOCKET_SLACK


def endless_sent(server):
    counts = [int(line.split()[-1]) for line in server.output if line.startswith(b"endless sent")]
    return counts[0] if counts else None


def test_bootstrap_request_to_a_silent_server_times_out_into_a_retry(xp, bootstrap_kit):
    server = start_server(xp, bootstrap_kit, "genuine", plan="stall,full")
    assert_handed_over(run_bootstrap(xp))
    stalled, answered = file_requests(server)
    waited = answered["time"] - stalled["time"]
    assert REQUEST_TIMEOUT - 1 <= waited <= REQUEST_TIMEOUT + RETRY_PAUSE + 10, waited




# Opens the system menu of the bootstrap's window as Alt+Space does (the
# message that keystroke becomes), which runs Windows' modal menu loop on the
# bootstrap's thread; ends with 0 once the menu shows. With "close", cancels
# the menu again.
_SYSTEM_MENU = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HWND dialog = FindWindowW(NULL, L"Tarna Setup");
  if (!dialog) return 2;
  if (argc > 1 && lstrcmpW(argv[1], L"close") == 0)
    return PostMessageW(dialog, WM_CANCELMODE, 0, 0) ? 0 : 1;
  PostMessageW(dialog, WM_SYSCOMMAND, SC_KEYMENU, L' ');
  for (int i = 0; i < 50; ++i) {
    HWND menu = FindWindowW(L"#32768", NULL);
    if (menu && IsWindowVisible(menu)) return 0;
    Sleep(100);
  }
  return 3;
}
"""
MENU_HOLD = 6.0
SLOW_DOWNLOAD = 24  # Seconds over which the slow server spreads the file.


def test_bootstrap_download_goes_on_while_its_system_menu_is_open(xp, bootstrap_kit, tmp_path):
    menu_tool = mingw.build(_SYSTEM_MENU, tmp_path / "system_menu.exe", flags=["-municode"])
    start_server(xp, bootstrap_kit, "genuine", plan=f"slow:{SLOW_DOWNLOAD}")
    outcome = {}
    runner = threading.Thread(target=lambda: outcome.update(run=run_bootstrap(xp)))
    runner.start()
    target = xp.temp / "legacy_setup xp.exe"

    def size():
        return target.stat().st_size if target.exists() else 0
    harness.proc.wait_for(lambda: size() > 0, timeout=SLOW_DOWNLOAD,
                          what="the download's first bytes")
    opened = xp.run(menu_tool)
    before = size()
    time.sleep(MENU_HOLD)
    during = size()
    closed = xp.run(menu_tool, "close")
    runner.join(SLOW_DOWNLOAD * 4)
    assert opened.returncode == 0 and closed.returncode == 0, (str(opened), str(closed))
    assert during > before, "the download stood still while the menu was open"
    assert_handed_over(outcome["run"])
