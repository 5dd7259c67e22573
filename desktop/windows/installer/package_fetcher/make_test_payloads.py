#!/usr/bin/env python3
"""Makes the executables that the payload tests classify, from a real
installer host: with tracking data, with a 7z package, signed with a key made
here and thrown away, and damaged in the ways the reader must refuse.

usage: make_test_payloads.py APPEND_PAYLOAD_PY 7ZZ OSSLSIGNCODE HOST_EXE OUT_DIR
"""
import datetime
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

TRACKING = b'{"utm":{"source":"payload-test"}}'
SECURITY_DIRECTORY_32 = 152  # from the PE signature, in a 32-bit image


def load_append_payload(path):
    spec = importlib.util.spec_from_file_location("append_payload", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def make_signer(folder):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Payload test signer")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=1))
            .sign(key, hashes.SHA256()))
    key_path = os.path.join(folder, "key.pem")
    cert_path = os.path.join(folder, "cert.pem")
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    return cert_path, key_path


def sign(osslsigncode, signer, image, folder):
    unsigned = os.path.join(folder, "unsigned.exe")
    signed = os.path.join(folder, "signed.exe")
    with open(unsigned, "wb") as f:
        f.write(image)
    if os.path.exists(signed):
        os.remove(signed)
    subprocess.run([osslsigncode, "sign", "-certs", signer[0], "-key", signer[1],
                    "-in", unsigned, "-out", signed], check=True, stdout=subprocess.DEVNULL)
    with open(signed, "rb") as f:
        return f.read()


def make_package(sevenzip, folder):
    content = os.path.join(folder, "content")
    os.makedirs(os.path.join(content, "sub"))
    with open(os.path.join(content, "tarna.exe"), "wb") as f:
        f.write(os.urandom(40000))
    with open(os.path.join(content, "sub", "notes.txt"), "w") as f:
        f.write("packed for the payload tests\n")
    archive = os.path.join(folder, "package.7z")
    subprocess.run([sevenzip, "a", "-bd", "-mx=5", archive, "."], cwd=content, check=True,
                   stdout=subprocess.DEVNULL)
    with open(archive, "rb") as f:
        return f.read()


def make_setup_package(sevenzip, host, folder):
    """A package that, like older ones, has only its setup.exe to tell its version."""
    content = os.path.join(folder, "setup_content")
    os.makedirs(content)
    shutil.copy(host, os.path.join(content, "setup.exe"))
    archive = os.path.join(folder, "setup_package.7z")
    subprocess.run([sevenzip, "a", "-bd", "-mx=1", archive, "."], cwd=content, check=True,
                   stdout=subprocess.DEVNULL)
    with open(archive, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__.strip().splitlines()[-1])
    append, sevenzip, osslsigncode, host, out = argv[1:]
    with_trailer = load_append_payload(append).with_trailer
    with open(host, "rb") as f:
        image = f.read()

    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with tempfile.TemporaryDirectory() as work:
        signer = make_signer(work)
        package = make_package(sevenzip, work)
        setup_package = make_setup_package(sevenzip, host, work)
        signed = sign(osslsigncode, signer, image, work)
        signed_package = sign(osslsigncode, signer, with_trailer(image, package), work)

    pe = struct.unpack_from("<I", signed, 60)[0]
    past_end = bytearray(signed)
    struct.pack_into("<I", past_end, pe + SECURITY_DIRECTORY_32, len(signed) + 1)

    files = {
        "package.7z": package,
        "setup_package.7z": setup_package,
        "plain.exe": image,
        "tracking.exe": with_trailer(image, TRACKING),
        "full.exe": with_trailer(image, package),
        # A length that claims more than the whole file.
        "huge_length.exe": image + b"TRN" + TRACKING + struct.pack("<I", 0xFFFFFFF0),
        "not_an_image.exe": b"XZ" + with_trailer(image, package)[2:],
        "signed_full_inside.exe": signed_package,
        "signed_full_outside.exe": with_trailer(signed, package),
        "signed_tracking_outside.exe": with_trailer(signed, TRACKING),
        "signed_directory_past_end.exe": bytes(past_end),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
