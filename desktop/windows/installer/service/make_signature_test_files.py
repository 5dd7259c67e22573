#!/usr/bin/env python3
"""Makes the executables that the signature tests check, from a real
installer host: signed under a root made here (the test adds it to the
machine's Root store and takes it out again), by the expected signer and by
others, with nested signatures, and altered after signing. No key is kept.

usage: make_signature_test_files.py OSSLSIGNCODE BRANDING_JSON HOST_EXE OUT_DIR
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

ALTERED_OFFSET = 0x500  # Inside the code of the host.


class Identity:
    """A certificate and its key, as PEM files (and the certificate as DER)
    in |folder|; the end-to-end tests make theirs with it too."""

    def __init__(self, folder, label, name, issuer=None, ca=False):
        self.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
        now = datetime.datetime.now(datetime.timezone.utc)
        builder = (x509.CertificateBuilder().subject_name(subject)
                   .issuer_name(issuer.cert.subject if issuer else subject)
                   .public_key(self.key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now - datetime.timedelta(days=1))
                   .not_valid_after(now + datetime.timedelta(days=365))
                   .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
        if not ca:
            builder = builder.add_extension(
                x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CODE_SIGNING]), critical=False)
        self.cert = builder.sign((issuer or self).key, hashes.SHA256())
        self.cert_pem = os.path.join(folder, label + ".crt")
        self.key_pem = os.path.join(folder, label + ".key")
        self.der = os.path.join(folder, label + ".der")
        with open(self.cert_pem, "wb") as f:
            f.write(self.cert.public_bytes(serialization.Encoding.PEM))
        with open(self.der, "wb") as f:
            f.write(self.cert.public_bytes(serialization.Encoding.DER))
        with open(self.key_pem, "wb") as f:
            f.write(self.key.private_bytes(serialization.Encoding.PEM,
                                           serialization.PrivateFormat.PKCS8,
                                           serialization.NoEncryption()))


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    osslsigncode, branding, host, out = argv[1:]
    with open(branding, encoding="utf-8") as f:
        expected_signer = json.load(f)["expected_signer"]

    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)

    def sign(identity, source, name, nest=False):
        target = os.path.join(out, name)
        subprocess.run([osslsigncode, "sign", *(["-nest"] if nest else []),
                        "-certs", identity.cert_pem, "-key", identity.key_pem, "-h", "sha256",
                        "-in", source, "-out", target], check=True, stdout=subprocess.DEVNULL)
        return target

    with tempfile.TemporaryDirectory() as work:
        root = Identity(work, "root", "Signature Test Root", ca=True)
        maker = Identity(work, "maker", expected_signer, issuer=root)
        foreign = Identity(work, "foreign", "Other Publisher Ltd", issuer=root)
        # The expected name on a certificate that no trusted root vouches for.
        self_made = Identity(work, "self_made", expected_signer)

        unsigned = os.path.join(out, "unsigned.exe")
        shutil.copy(host, unsigned)
        genuine = sign(maker, unsigned, "genuine.exe")
        foreign_signed = sign(foreign, unsigned, "foreign.exe")
        sign(maker, foreign_signed, "dual.exe", nest=True)
        sign(self_made, foreign_signed, "forged_nest.exe", nest=True)
        with open(genuine, "rb") as f:
            altered = bytearray(f.read())
        altered[ALTERED_OFFSET] ^= 0xFF
        with open(os.path.join(out, "altered.exe"), "wb") as f:
            f.write(altered)
        with open(os.path.join(out, "root.der"), "wb") as f:
            f.write(root.cert.public_bytes(serialization.Encoding.DER))


if __name__ == "__main__":
    main(sys.argv)
