"""Unattended installations by the network installer: out/setup.exe alone
asks the loopback download service for the package, fetches it over HTTP or
HTTPS (through a cut connection too) and installs it."""

import hashlib
import json
import pathlib
import re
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


def url(scheme, plan, token, **query):
    text = "&".join(f"{name}={value}" for name, value in query.items())
    return f"{scheme}://localhost:{PORTS[scheme]}/{plan}/{token}?{text}"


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
    service_url = url(scheme, "text", f"service-{scheme}", hex=reply.encode().hex())
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(harness.SETUP_EXE.read_bytes())
    result = prefix.run(setup, "--silent", f"--internal-package-server={service_url}",
                        timeout=BACKEND_TIMEOUT)
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)

    folder = prefix.drive_c / DEFAULT_FOLDER
    assert (folder / "installation_status.json").is_file()
    assert (folder / "starter.exe").is_file()
    requests = "".join(line.decode() if isinstance(line, bytes) else line
                       for line in service.output)
    assert f"/text/service-{scheme}" in requests and f"/{package_plan}/package-{scheme}" in requests
