"""Unattended installations by the network installer: out/setup.exe alone
asks the loopback download service for the package, fetches it over HTTP or
HTTPS (through a cut connection too) and installs it; takes the minimal
package with the packs the machine needs and fetches the others later; and
refuses what it must not install."""

import hashlib
import json
import pathlib
import re
import shutil
import subprocess

import pytest

import harness
from harness import mingw, proc

PACKAGE_TOOL = harness.ROOT / "tools" / "package.sh"
SAMPLE_APP = harness.OUT / "sample"
DOWNLOAD_SERVER = harness.ROOT / "tests" / "servers" / "download_server.py"
# The network installer takes the 64-bit package on 64-bit Windows.
DEFAULT_FOLDER = pathlib.PurePosixPath("Program Files") / "Tarna"
PORTS = {"http": 8080, "https": 8443}
BACKEND_TIMEOUT = 120
FETCH_FAILED_EXIT_CODE = 119
INSTALLER_VERSION, INSTALLER_STREAM = "51.0.2830.34", "Steady"
# Every package carries the 100 % pack; a minimal package lacks the others.
KEPT_PACKS = {"tarna_100_percent.pak", "tarna_100_percent.pak.info"}
MINIMAL_FEATURE = "--with-feature:installer-use-minimal-package"

# Adds a DER certificate to the machine's Root store.
_TRUST_ROOT = r"""
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
int wmain(int argc, wchar_t** argv) {
  FILE* file = _wfopen(argv[1], L"rb");
  if (!file) return 1;
  static BYTE der[65536];
  size_t length = fread(der, 1, sizeof(der), file);
  fclose(file);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return 2;
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, (DWORD)length,
                                                CERT_STORE_ADD_REPLACE_EXISTING, NULL);
  CertCloseStore(store, 0);
  return added ? 0 : 3;
}
"""


@pytest.fixture(scope="module")
def packaged(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    subprocess.run(["bash", str(PACKAGE_TOOL), str(SAMPLE_APP), str(out)], check=True,
                   capture_output=True, timeout=180)
    return out


@pytest.fixture
def service(prefix, tmp_path):
    """The download server in the test's namespace, trusted by the prefix."""
    root = tmp_path / "root.der"
    server, _ = prefix.netns.start_server(
        ["/usr/bin/python3", DOWNLOAD_SERVER, PORTS["http"], PORTS["https"], root])
    trust = mingw.build(_TRUST_ROOT, tmp_path / "trust_root.exe", flags=["-municode", "-lcrypt32"])
    result = prefix.run(trust, prefix.windows_path(root))
    assert result.returncode == 0, str(result)
    return server


# Stands in for a package's setup.exe, answering the version probes.
_VERSION_PROBE = r"""
#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--version") == 0) { fputs("%s", stdout); return 0; }
    if (strcmp(argv[i], "--stream") == 0) { fputs("%s", stdout); return 0; }
  }
  return 1;
}
"""


def packs_of(folder):
    """The resource packs below |folder|, relative, with '/' separators."""
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*")
                  if path.name.endswith((".pak", ".pak.info")))


@pytest.fixture(scope="module")
def minimal_packaged(tmp_path_factory):
    """A package of the sample without the packs that may be fetched, and
    marked as minimal."""
    app = tmp_path_factory.mktemp("minimal_app")
    shutil.copytree(SAMPLE_APP, app, dirs_exist_ok=True)
    for pack in packs_of(app):
        if pack not in KEPT_PACKS:
            (app / pack).unlink()
    (app / "minimal_install").write_bytes(b"")
    out = tmp_path_factory.mktemp("minimal_package")
    subprocess.run(["bash", str(PACKAGE_TOOL), str(app), str(out)], check=True,
                   capture_output=True, timeout=180)
    return out / "tarna_package"


def make_probe_package(folder, version, stream):
    """A package whose setup.exe reports |version| and |stream|."""
    content = folder / "content"
    mingw.build(_VERSION_PROBE % (version, stream), content / "setup.exe")
    archive = folder / "probe_package.7z"
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", str(archive), "."], cwd=content,
                   check=True, capture_output=True, timeout=60)
    return archive


def url(scheme, plan, token, **query):
    text = "&".join(f"{name}={value}" for name, value in query.items())
    return f"{scheme}://localhost:{PORTS[scheme]}/{plan}/{token}?{text}"


def served_requests(service):
    return "".join(line.decode() if isinstance(line, bytes) else line for line in service.output)


def wait_for_backends(prefix):
    def done():
        logs = [text for _, text in prefix.installer_logs()
                if re.search(r"Command line: .* --backend", text)]
        return logs and all("Installer backend exiting" in text for text in logs)
    proc.wait_for(done, timeout=BACKEND_TIMEOUT, what="backends ended")


@pytest.mark.parametrize("scheme,package_plan", [("http", "ok"), ("https", "cut+ok")])
def test_installs_the_downloaded_package(prefix, packaged, service, scheme, package_plan):
    package = packaged / "tarna_package"
    reply = json.dumps({
        "installer": url(scheme, package_plan, f"package-{scheme}", path=package),
        "installer_checksum": hashlib.sha256(package.read_bytes()).hexdigest(),
    })
    result = run_setup(prefix, url(scheme, "text", f"service-{scheme}", hex=reply.encode().hex()))
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)

    folder = prefix.drive_c / DEFAULT_FOLDER
    assert (folder / "installation_status.json").is_file()
    assert (folder / "starter.exe").is_file()
    requests = served_requests(service)
    assert f"/text/service-{scheme}" in requests and f"/{package_plan}/package-{scheme}" in requests


def sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def serve_reply(tmp_path, token, reply):
    """The service URL answering |reply|, kept in a file: a reply listing
    every pack is too long for a URL."""
    path = tmp_path / f"{token}.json"
    path.write_text(json.dumps(reply))
    return url("http", "ok", token, path=path)


def resource_components(token, served=None):
    """Every pack of the sample, each served from its own file unless
    |served| names another one for it."""
    served = served or {}
    components = []
    for index, pack in enumerate(packs_of(SAMPLE_APP)):
        source = served.get(pack, SAMPLE_APP / pack)
        components.append({"type": "downloadable_resource", "filename": pack, "archive": 0,
                           "checksum": sha256(source),
                           "location": url("http", "ok", f"{token}-{index}", path=source)})
    return components


def run_setup(prefix, service_url, *switches):
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(harness.SETUP_EXE.read_bytes())
    return prefix.run(setup, "--silent", f"--internal-package-server={service_url}", *switches,
                      timeout=BACKEND_TIMEOUT)


def test_minimal_install_then_fetches_the_missing_packs(prefix, packaged, minimal_packaged,
                                                        service, tmp_path):
    full = packaged / "tarna_package"
    minimal_reply = {
        "installer": url("http", "ok", "full", path=full), "installer_checksum": sha256(full),
        "minimal_installer": url("http", "ok", "minimal", path=minimal_packaged),
        "minimal_installer_checksum": sha256(minimal_packaged),
        "components": resource_components("first"),
    }
    # German, whose pack has the language's own name.
    result = run_setup(prefix, serve_reply(tmp_path, "service-minimal", minimal_reply),
                       MINIMAL_FEATURE, "--language=de")
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)
    requests = served_requests(service)
    assert "/ok/minimal" in requests and "/ok/full" not in requests

    folder = prefix.drive_c / DEFAULT_FOLDER
    status = json.loads((folder / "installation_status.json").read_text())
    version_folder = folder / status["_subfolder"]
    assert (version_folder / "minimal_install").is_file()
    first_packs = packs_of(version_folder)
    # The 100 % packs came with the package, the language's pack was fetched.
    assert KEPT_PACKS < set(first_packs) < set(packs_of(SAMPLE_APP)), first_packs
    assert [pack for pack in first_packs if pack.startswith("localization/")] == [
        "localization/de.pak"]

    # A pack that the service vouches for but that is not the one this
    # build ships is refused, and the repair changes nothing.
    foreign = {"localization/fr.pak": SAMPLE_APP / "localization" / "it.pak"}
    tampered_reply = {"components": resource_components("tampered", foreign)}
    result = run_setup(prefix, serve_reply(tmp_path, "service-tampered", tampered_reply),
                       "--fix-downloadable-resources")
    assert result.returncode != 0, str(result)
    wait_for_backends(prefix)
    assert packs_of(version_folder) == first_packs
    assert (version_folder / "minimal_install").is_file()
    logs = "".join(text for _, text in prefix.installer_logs())
    assert "Downloadable resource checksum validation error" in logs

    # Only additional content is fetched: no package is offered.
    fix_reply = {"components": resource_components("fix")}
    result = run_setup(prefix, serve_reply(tmp_path, "service-fix", fix_reply),
                       "--fix-downloadable-resources")
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)

    assert packs_of(version_folder) == packs_of(SAMPLE_APP)
    for pack in packs_of(SAMPLE_APP):
        assert (version_folder / pack).read_bytes() == (SAMPLE_APP / pack).read_bytes(), pack
    assert not (version_folder / "minimal_install").exists()
    recorded = json.loads((folder / "installation_status.json").read_text())["files"]
    recorded = {str(name).replace("\\", "/") for name in recorded}
    missing = [pack for pack in packs_of(SAMPLE_APP)
               if not any(name.endswith(pack) for name in recorded)]
    assert not missing, missing


def test_minimal_install_takes_the_packs_from_a_local_folder(prefix, packaged, minimal_packaged,
                                                              service, tmp_path):
    full = packaged / "tarna_package"
    reply = {
        "installer": url("http", "ok", "full", path=full), "installer_checksum": sha256(full),
        "minimal_installer": url("http", "ok", "minimal", path=minimal_packaged),
        "minimal_installer_checksum": sha256(minimal_packaged),
    }
    result = run_setup(prefix, serve_reply(tmp_path, "service-local", reply), MINIMAL_FEATURE,
                       "--language=de",
                       f"--test-downloadable-resources-dir={prefix.windows_path(SAMPLE_APP)}")
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)
    assert "/ok/minimal" in served_requests(service)
    folder = prefix.drive_c / DEFAULT_FOLDER
    version_folder = folder / json.loads((folder / "installation_status.json").read_text())[
        "_subfolder"]
    assert (version_folder / "localization" / "de.pak").read_bytes() == (
        SAMPLE_APP / "localization" / "de.pak").read_bytes()


def _refusal_cases():
    """(name, builds the service URL from (tmp_path, package), expected log text)."""
    def reply_url(tmp_path, token, installer, checksum):
        return serve_reply(tmp_path, token, {"installer": installer, "installer_checksum": checksum})

    def wrong_checksum(tmp_path, package):
        return reply_url(tmp_path, "checksum", url("http", "ok", "p-checksum", path=package),
                         "0" * 64)

    def probe(version, stream, token):
        def make(tmp_path, package):
            probe_package = make_probe_package(tmp_path, version, stream)
            return reply_url(tmp_path, token, url("http", "ok", f"p-{token}", path=probe_package),
                             sha256(probe_package))
        return make

    def malformed(tmp_path, package):
        return url("http", "text", "malformed", hex=b'{"installer": '.hex())

    def foreign_redirect(tmp_path, package):
        return url("http", "redirect", "redirect", to="http://downloads.example.invalid/reply")

    older = INSTALLER_VERSION.replace("2830", "2829")
    return [
        ("wrong_checksum", wrong_checksum, "Checksum incorrect for the downloaded package"),
        ("older_package", probe(older, INSTALLER_STREAM, "older"),
         "Downloaded item is older than the installer"),
        ("other_stream", probe(INSTALLER_VERSION, "Beta", "stream"),
         "Downloaded item is of a different stream than the installer"),
        ("malformed_reply", malformed, "Failed parsing json reply: Invalid JSON"),
        ("foreign_redirect", foreign_redirect,
         "Redirect URL is disallowed http://downloads.example.invalid/reply"),
    ]


@pytest.mark.parametrize("make_url,reason", [case[1:] for case in _refusal_cases()],
                         ids=[case[0] for case in _refusal_cases()])
def test_refuses_what_it_must_not_install(prefix, packaged, service, tmp_path, make_url, reason):
    result = run_setup(prefix, make_url(tmp_path, packaged / "tarna_package"))
    assert result.returncode == FETCH_FAILED_EXIT_CODE, str(result)
    logs = "".join(text for _, text in prefix.installer_logs())
    assert reason in logs
    assert not (prefix.drive_c / DEFAULT_FOLDER).exists()
    assert not list(prefix.installer_temp.glob("tarna_package_*"))
