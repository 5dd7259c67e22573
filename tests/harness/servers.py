"""The loopback download service the network installer asks for its
package, and unattended runs of the network installer against it."""

import hashlib
import importlib.util
import json
import pathlib
import subprocess

from . import installation, mingw, paths, trust

DOWNLOAD_SERVER = paths.ROOT / "tests" / "servers" / "download_server.py"
PORTS = {"http": 8080, "https": 8443}
# The network installer takes the 64-bit package on 64-bit Windows.
NETWORK_DEFAULT_FOLDER = pathlib.PurePosixPath("Program Files") / "Tarna"
NETWORK_BACKEND_TIMEOUT = 120
INSTALLER_VERSION, INSTALLER_STREAM = "51.0.2830.34", "Steady"
EXPECTED_SIGNER = json.loads((paths.ROOT / "host" / "branding" / "branding.json").read_text())[
    "expected_signer"]
SIGNATURE_REFUSED = "Signature incorrect for the downloaded package"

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

# The identities of the signature tests' own files.
_signing = importlib.util.spec_from_file_location(
    "make_signature_test_files",
    paths.ROOT / "desktop" / "windows" / "installer" / "service" / "make_signature_test_files.py")
signing = importlib.util.module_from_spec(_signing)
_signing.loader.exec_module(signing)


def start_download_service(prefix, tmp_path):
    """The download server in the test's namespace, trusted by the prefix."""
    root = tmp_path / "root.der"
    server, _ = prefix.netns.start_server(
        ["/usr/bin/python3", DOWNLOAD_SERVER, PORTS["http"], PORTS["https"], root])
    trust.trust_root(prefix, root)
    return server


def url(scheme, plan, token, **query):
    text = "&".join(f"{name}={value}" for name, value in query.items())
    return f"{scheme}://localhost:{PORTS[scheme]}/{plan}/{token}?{text}"


def served_requests(service):
    return "".join(line.decode() if isinstance(line, bytes) else line for line in service.output)


def request_accounts(service, path_part):
    """What the server was asked on paths holding |path_part|."""
    accounts = [json.loads(line[len("request "):]) for line in served_requests(service).splitlines()
                if line.startswith("request ")]
    return [account for account in accounts if path_part in account["path"]]


def sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def serve_reply(tmp_path, token, reply):
    """The service URL answering |reply|, kept in a file: a reply listing
    every pack is too long for a URL."""
    path = tmp_path / f"{token}.json"
    path.write_text(json.dumps(reply))
    return url("http", "ok", token, path=path)


def make_probe_package(folder, version, stream):
    """A package whose setup.exe reports |version| and |stream|."""
    content = folder / "content"
    mingw.build(_VERSION_PROBE % (version, stream), content / "setup.exe")
    archive = folder / "probe_package.7z"
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", str(archive), "."], cwd=content,
                   check=True, capture_output=True, timeout=60)
    return archive


def wait_for_network_backends(prefix):
    """Waits until a backend has started and every one that did has ended."""
    installation.wait_for_backends(prefix, timeout=NETWORK_BACKEND_TIMEOUT, started=True)


def run_setup(prefix, service_url, *switches, installer=paths.SETUP_EXE):
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(pathlib.Path(installer).read_bytes())
    return prefix.run(setup, "--silent", f"--internal-package-server={service_url}", *switches,
                      timeout=NETWORK_BACKEND_TIMEOUT)


def installed_version_folder(prefix):
    folder = prefix.drive_c / NETWORK_DEFAULT_FOLDER
    status = json.loads((folder / "installation_status.json").read_text())
    return folder, status, folder / status["_subfolder"]


def assert_nothing_installed(prefix):
    assert not (prefix.drive_c / NETWORK_DEFAULT_FOLDER).exists()
    assert not list(prefix.installer_temp.glob("tarna_package_*"))
