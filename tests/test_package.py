"""The packaging tool: the archive it makes from a folder of application
files, and the installer host carrying it, unsigned and signed."""

import datetime
import struct
import subprocess

import pefile
import pytest
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

import harness

PACKAGE_TOOL = harness.ROOT / "tools" / "package.sh"
SAMPLE_PROGRAMS = {"tarna.exe", "starter.exe", "setup_helper.exe", "setup_helper_64.exe"}
NOT_LISTED = {"files_list", "root_files_list", "starter.exe", "setup_helper.exe",
              "setup_helper_64.exe"}
LANGUAGE_PACKS = 45
RESOURCE_FILES = 2 * (1 + LANGUAGE_PACKS + 4)
SEVEN_ZIP_SIGNATURE = bytes([0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C])
SECURITY_DIRECTORY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]


def package(app_dir, out_dir, *signer):
    return subprocess.run(["bash", str(PACKAGE_TOOL), str(app_dir), str(out_dir), *signer],
                          capture_output=True, text=True, timeout=120)


def archive_entries(archive):
    listing = subprocess.run(["7zz", "l", "-slt", "-ba", str(archive)], capture_output=True,
                             text=True, check=True).stdout
    entries = {}
    for block in listing.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Path" in fields and not fields.get("Attributes", "").startswith("D"):
            entries[fields["Path"].replace("\\", "/")] = fields
    return entries


def archive_file(archive, name):
    return subprocess.run(["7zz", "e", "-so", str(archive), name], capture_output=True,
                          check=True).stdout


def trailer_ending_at(image, end):
    """The payload of the trailer that ends at |end|, or None."""
    if end < 7:
        return None
    (length,) = struct.unpack_from("<I", image, end - 4)
    if length > end - 7 or image[end - 7 - length:end - 4 - length] != b"TRN":
        return None
    return image[end - 4 - length:end - 4]


def security_directory(image):
    entry = pefile.PE(data=image, fast_load=True).OPTIONAL_HEADER.DATA_DIRECTORY[
        SECURITY_DIRECTORY]
    return entry.VirtualAddress, entry.Size


@pytest.fixture
def app_dir(tmp_path):
    app = tmp_path / "app"
    (app / "docs").mkdir(parents=True)
    (app / "docs" / "readme.txt").write_text("an application file\n")
    return app


@pytest.fixture
def signer(tmp_path):
    """A certificate and key made for this test and thrown away after it."""
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Package test signer")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=1)).sign(key, hashes.SHA256()))
    cert_path, key_path = tmp_path / "cert.pem", tmp_path / "key.pem"
    cert_path.write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    key_path.write_bytes(key.private_bytes(serialization.Encoding.PEM,
                                           serialization.PrivateFormat.PKCS8,
                                           serialization.NoEncryption()))
    return cert_path, key_path


def test_package_holds_the_application_the_sample_and_the_lists(app_dir, tmp_path):
    out = tmp_path / "out"
    result = package(app_dir, out)
    assert result.returncode == 0, result.stderr

    entries = archive_entries(out / "tarna_package")
    names = set(entries)
    assert {"docs/readme.txt", "setup.exe", "files_list", "root_files_list"} <= names
    assert SAMPLE_PROGRAMS <= names
    packs = {n for n in names if n.endswith(".pak") or n.endswith(".pak.info")}
    assert len(packs) == RESOURCE_FILES
    assert {"tarna_100_percent.pak", "localization/en-US.pak.info"} <= packs

    files_list = archive_file(out / "tarna_package", "files_list")
    assert files_list.endswith(b"\r\n") and b"\n" not in files_list.replace(b"\r\n", b"")
    listed = files_list.decode().split("\r\n")[:-1]
    assert set(listed) == names - NOT_LISTED
    assert archive_file(out / "tarna_package", "root_files_list") == b""
    assert archive_file(out / "tarna_package", "setup.exe") == harness.SETUP_EXE.read_bytes()

    # The host, unchanged, with the archive as its trailer.
    image = (out / "TarnaSetup.exe").read_bytes()
    host = harness.SETUP_EXE.read_bytes()
    assert image.startswith(host)
    payload = trailer_ending_at(image, len(image))
    assert payload == (out / "tarna_package").read_bytes()
    assert payload.startswith(SEVEN_ZIP_SIGNATURE)
    assert security_directory(image) == (0, 0)


def test_own_programs_are_kept(app_dir, tmp_path):
    (app_dir / "tarna.exe").write_bytes(b"MZ the application's own browser")
    out = tmp_path / "out"
    assert package(app_dir, out).returncode == 0
    assert archive_file(out / "tarna_package", "tarna.exe") == b"MZ the application's own browser"
    assert "starter.exe" in archive_entries(out / "tarna_package")


def test_signed_installer_keeps_its_package_inside_the_signature(app_dir, tmp_path, signer,
                                                                prefix):
    out = tmp_path / "out"
    result = package(app_dir, out, *signer)
    assert result.returncode == 0, result.stderr

    image = (out / "TarnaSetup.exe").read_bytes()
    table, size = security_directory(image)
    assert size > 0
    # The trailer ends exactly where the certificate table starts, so the
    # signature covers the package, and nothing follows it there.
    assert trailer_ending_at(image, table) == (out / "tarna_package").read_bytes()
    assert trailer_ending_at(image, len(image)) is None
    verified = subprocess.run(["osslsigncode", "verify", "-CAfile", str(signer[0]),
                               "-in", str(out / "TarnaSetup.exe")], capture_output=True,
                              text=True)
    assert "Signature verification: ok" in verified.stdout, verified.stdout + verified.stderr
    assert security_directory(archive_file(out / "tarna_package", "setup.exe"))[1] > 0

    # Signed and carrying its package, the installer still starts and answers.
    installer = prefix.drive_c / "TarnaSetup.exe"
    installer.write_bytes(image)
    answer = harness.run(prefix, installer, "--version")
    plain = harness.run(prefix, harness.SETUP_EXE, "--version")
    assert answer.returncode == 0, answer
    assert answer.stdout == plain.stdout != ""


def test_bad_arguments_are_refused(tmp_path):
    assert package(tmp_path / "missing", tmp_path / "out").returncode == 2
    assert package(tmp_path, tmp_path / "out", tmp_path / "cert.pem").returncode == 2
