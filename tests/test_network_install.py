"""Unattended installations by the network installer: out/setup.exe alone
asks the loopback download service for the package, fetches it over HTTP or
HTTPS (through a cut connection too) and installs it with the partner
content, companion and preferences the service adds; takes the minimal
package with the packs the machine needs and fetches the others later;
signed, takes only a package its maker signed; and refuses what it must not
install. Signing certificates and their root are made at test time."""

import hashlib
import json
import pathlib
import shutil
import subprocess

import pytest

import harness
from harness import mingw, packaging, trust
from harness.packaging import SAMPLE_APP, read_tracking_text
from harness.results import ExitCode
from harness.servers import (EXPECTED_SIGNER, INSTALLER_STREAM, INSTALLER_VERSION,
                             NETWORK_DEFAULT_FOLDER, PORTS, SIGNATURE_REFUSED, assert_nothing_installed,
                             installed_version_folder, make_probe_package, request_accounts,
                             run_setup, serve_reply, served_requests, sha256, signing, url,
                             wait_for_network_backends)

USER_AGENT = f"Tarna NetInstaller/{INSTALLER_VERSION}"
TRACKING_MEDIUM = "loopback-test"
# Every package carries the 100 % pack; a minimal package lacks the others.
KEPT_PACKS = {"tarna_100_percent.pak", "tarna_100_percent.pak.info"}
MINIMAL_FEATURE = "--with-feature:installer-use-minimal-package"
OVERRIDES_FEATURE = "--with-feature:installer-pref-default-overrides-support"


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
    return packaging.make_package(app, out) / "tarna_package"


@pytest.mark.parametrize("scheme,package_plan", [
    ("http", "ok"),
    # Cut several times, from a server that resumes where the cut left off
    # and from one that always starts again from the first byte.
    ("https", "cut+cut+ok"),
    ("http", "norangecut+norangecut+norange"),
])
def test_installs_the_downloaded_package(prefix, packaged, service, scheme, package_plan):
    package = packaged / "tarna_package"
    reply = json.dumps({
        "installer": url(scheme, package_plan, f"package-{scheme}", path=package),
        "installer_checksum": hashlib.sha256(package.read_bytes()).hexdigest(),
    })
    service_url = url(scheme, "text", f"service-{scheme}", hex=reply.encode().hex())
    # The tracking data goes to the service as the request's body.
    result = run_setup(prefix, service_url, f"--medium={TRACKING_MEDIUM}")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)

    folder = prefix.drive_c / NETWORK_DEFAULT_FOLDER
    assert (folder / "installation_status.json").is_file()
    assert (folder / "starter.exe").is_file()
    [asked] = request_accounts(service, f"/text/service-{scheme}")
    assert asked["path"] == service_url.split(str(PORTS[scheme]), 1)[1]
    assert asked["method"] == "POST" and asked["user_agent"] == USER_AGENT
    assert read_tracking_text(asked["body"])["utm"]["medium"] == TRACKING_MEDIUM
    # The package is fetched without a body; each resume asks for the bytes
    # after those that arrived.
    fetched = request_accounts(service, f"/{package_plan}/package-{scheme}")
    assert len(fetched) == package_plan.count("+") + 1
    assert all(a["method"] == "GET" and a["user_agent"] == USER_AGENT for a in fetched)
    starts = [int(a["range"][len("bytes="):-1]) for a in fetched[1:]]
    assert fetched[0]["range"] is None and starts == sorted(set(starts)) and all(starts), fetched


def test_payload_tracking_data_is_kept_beside_the_command_line_switches(prefix, service,
                                                                        tmp_path):
    # The tracking data the download site appended to the installer, and a
    # medium given on its command line: the service is told both.
    tracked = packaging.with_tracking_payload(
        packaging.tracking_text({"utm": {"source": "payload-source"}}), tmp_path / "setup.exe")
    service_url = url("http", "text", "service-tracked", hex=b'{"installer": '.hex())
    result = run_setup(prefix, service_url, f"--medium={TRACKING_MEDIUM}", installer=tracked)
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    asked = request_accounts(service, "/text/service-tracked")
    assert asked and all(read_tracking_text(a["body"])["utm"] == {"source": "payload-source",
                                                             "medium": TRACKING_MEDIUM}
                         for a in asked)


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
    wait_for_network_backends(prefix)
    requests = served_requests(service)
    assert "/ok/minimal" in requests and "/ok/full" not in requests

    folder = prefix.drive_c / NETWORK_DEFAULT_FOLDER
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
    wait_for_network_backends(prefix)
    assert packs_of(version_folder) == first_packs
    assert (version_folder / "minimal_install").is_file()
    logs = "".join(text for _, text in prefix.installer_logs())
    assert "Downloadable resource checksum validation error" in logs

    # Only additional content is fetched: no package is offered.
    fix_reply = {"components": resource_components("fix")}
    result = run_setup(prefix, serve_reply(tmp_path, "service-fix", fix_reply),
                       "--fix-downloadable-resources")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)

    assert packs_of(version_folder) == packs_of(SAMPLE_APP)
    for pack in packs_of(SAMPLE_APP):
        assert (version_folder / pack).read_bytes() == (SAMPLE_APP / pack).read_bytes(), pack
    assert not (version_folder / "minimal_install").exists()
    recorded = json.loads((folder / "installation_status.json").read_text())["files"]
    recorded = {str(name).replace("\\", "/") for name in recorded}
    missing = [pack for pack in packs_of(SAMPLE_APP)
               if not any(name.endswith(pack) for name in recorded)]
    assert not missing, missing


# The installer's language tags and the names of their packs.
@pytest.mark.parametrize("language,pack", [("de", "de.pak"), ("en", "en-US.pak"),
                                           ("pt-br", "pt-BR.pak")])
def test_minimal_install_takes_the_packs_from_a_local_folder(prefix, packaged, minimal_packaged,
                                                              service, tmp_path, language, pack):
    full = packaged / "tarna_package"
    reply = {
        "installer": url("http", "ok", "full", path=full), "installer_checksum": sha256(full),
        "minimal_installer": url("http", "ok", "minimal", path=minimal_packaged),
        "minimal_installer_checksum": sha256(minimal_packaged),
    }
    result = run_setup(prefix, serve_reply(tmp_path, "service-local", reply), MINIMAL_FEATURE,
                       f"--language={language}",
                       f"--test-downloadable-resources-dir={prefix.windows_path(SAMPLE_APP)}")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    [asked] = request_accounts(service, "/ok/service-local")
    assert asked["path"].endswith(f"&additional_files=localization/{pack}")
    assert request_accounts(service, "/ok/minimal") and not request_accounts(service, "/ok/full")
    _, _, version_folder = installed_version_folder(prefix)
    assert (version_folder / "localization" / pack).read_bytes() == (
        SAMPLE_APP / "localization" / pack).read_bytes()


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
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    logs = "".join(text for _, text in prefix.installer_logs())
    assert reason in logs
    assert_nothing_installed(prefix)


# --- partner content, companion and preferences ---------------------------------

# The companion's installer: answers the version probe and, given its
# folder, installs by leaving its command line there.
_COMPANION_SETUP = r"""
#include <windows.h>
#include <stdio.h>
#include <wchar.h>
int wmain(int argc, wchar_t** argv) {
  static const wchar_t kFolder[] = L"--installfolder=";
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--version") == 0) { fputs("%s", stdout); return 0; }
    if (wcsncmp(argv[i], kFolder, wcslen(kFolder)) == 0) {
      const wchar_t* folder = argv[i] + wcslen(kFolder);
      CreateDirectoryW(folder, NULL);
      wchar_t path[MAX_PATH];
      swprintf(path, MAX_PATH, L"%%ls\\companion_installed.txt", folder);
      FILE* file = _wfopen(path, L"wb");
      if (!file) return 2;
      fputs(GetCommandLineA(), file);
      fclose(file);
      return 0;
    }
  }
  return 1;
}
"""

# The companion's self-extracting archive: started without arguments in its
# folder, it leaves the installer there.
_COMPANION_SFX = r"""
#include <stdio.h>
static const unsigned char kInstaller[] = {%s};
int main(void) {
  FILE* file = fopen("companion_setup.exe", "wb");
  if (!file) return 1;
  size_t written = fwrite(kInstaller, 1, sizeof(kInstaller), file);
  return fclose(file) == 0 && written == sizeof(kInstaller) ? 0 : 1;
}
"""


def make_companion_sfx(folder):
    setup = mingw.build(_COMPANION_SETUP % INSTALLER_VERSION, folder / "companion_setup.exe",
                        flags=["-municode"])
    return mingw.build(_COMPANION_SFX % ",".join(map(str, setup.read_bytes())),
                       folder / "companion_sfx.exe")


def test_installs_what_the_service_adds_to_the_package(prefix, packaged, service, tmp_path):
    package = packaged / "tarna_package"
    partner = tmp_path / "partner_start_page.html"
    partner.write_bytes(b"<p>partner start page</p>\n")
    sfx = make_companion_sfx(tmp_path)
    welcome_url = "https://welcome.example/first-run"
    reply = {
        "installer": url("http", "ok", "package", path=package),
        "installer_checksum": sha256(package),
        "url_welcome": welcome_url,
        "components": [
            {"type": "partner_content", "filename": partner.name, "archive": 0,
             "checksum": sha256(partner), "location": url("http", "ok", "partner", path=partner)},
            {"type": "companion", "archive": 1, "checksum": sha256(sfx),
             "location": url("http", "ok", "companion", path=sfx)},
        ],
    }
    overrides = {"browser": {"show_home_button": True}}
    overrides_url = url("http", "text", "overrides", hex=json.dumps(overrides).encode().hex())
    result = run_setup(prefix, serve_reply(tmp_path, "service-extras", reply), "--install-companion",
                       OVERRIDES_FEATURE, f"--local-pref-default-overrides-server={overrides_url}")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)

    folder, status, version_folder = installed_version_folder(prefix)
    assert (version_folder / partner.name).read_bytes() == partner.read_bytes()
    recorded = {str(name).replace("\\", "/") for name in status["files"]}
    assert any(name.endswith(partner.name) for name in recorded), recorded
    # The companion was extracted, checked and installed into its folder.
    companion = folder / "companion"
    assert "--installfolder" in (companion / "companion_installed.txt").read_text()
    components = status.get("components", {})
    assert list(components) == ["companion"], status
    assert components["companion"].replace("\\", "/").endswith("Tarna/companion")
    assert json.loads((folder / "pref_default_overrides").read_text()) == overrides
    prefs = json.loads((folder / "installer_prefs.json").read_text())
    assert prefs.get("welcome-url") == welcome_url, prefs
    requests = served_requests(service)
    assert "/ok/partner" in requests and "/ok/companion" in requests
    assert "/text/overrides" in requests


# --- a signed installer ------------------------------------------------------------


def sign(identity, source, target):
    subprocess.run(["osslsigncode", "sign", "-certs", identity.cert_pem, "-key", identity.key_pem,
                    "-h", "sha256", "-in", str(source), "-out", str(target)],
                   check=True, capture_output=True, timeout=60)
    return target


# A package that can carry a signature is a program with the archive behind
# it; this program stands in for the extractor in front.
_EXTRACTOR_STUB = "int main(void) { return 1; }\n"


@pytest.fixture(scope="module")
def signed(packaged, tmp_path_factory):
    """The network installer signed by its maker, and the package as a
    program with the archive behind it, signed by the maker, by another
    publisher, by a certificate that bears the maker's name but that no
    trusted root vouches for, and not at all."""
    folder = tmp_path_factory.mktemp("signed")
    root = signing.Identity(folder, "root", "Network Test Root", ca=True)
    maker = signing.Identity(folder, "maker", EXPECTED_SIGNER, issuer=root)
    foreign = signing.Identity(folder, "foreign", "Other Publisher Ltd", issuer=root)
    self_made = signing.Identity(folder, "self_made", EXPECTED_SIGNER)
    package = folder / "package.exe"
    package.write_bytes(mingw.build(_EXTRACTOR_STUB, folder / "stub.exe").read_bytes() +
                        (packaged / "tarna_package").read_bytes())
    return {
        "root": pathlib.Path(root.der),
        "installer": sign(maker, harness.SETUP_EXE, folder / "setup.exe"),
        "genuine": sign(maker, package, folder / "genuine.exe"),
        "foreign": sign(foreign, package, folder / "foreign.exe"),
        "self_made": sign(self_made, package, folder / "self_made.exe"),
        "unsigned": package,
    }


def run_signed_setup(prefix, signed, tmp_path, package):
    trust.trust_root(prefix, signed["root"])
    path = signed[package]
    reply = {"installer": url("http", "ok", f"signed-{package}", path=path),
             "installer_checksum": sha256(path)}
    return run_setup(prefix, serve_reply(tmp_path, f"service-{package}", reply),
                     installer=signed["installer"])


def test_signed_installer_takes_a_package_its_maker_signed(prefix, signed, service, tmp_path):
    result = run_signed_setup(prefix, signed, tmp_path, "genuine")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    _, _, version_folder = installed_version_folder(prefix)
    assert (version_folder / "tarna.exe").is_file()
    logs = "".join(text for _, text in prefix.installer_logs())
    assert "is not checked" not in logs


@pytest.mark.parametrize("package", ["unsigned", "foreign", "self_made"])
def test_signed_installer_refuses_a_package_its_maker_did_not_sign(prefix, signed, service,
                                                                  tmp_path, package):
    result = run_signed_setup(prefix, signed, tmp_path, package)
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    logs = "".join(text for _, text in prefix.installer_logs())
    assert SIGNATURE_REFUSED in logs
    assert_nothing_installed(prefix)
