#!/usr/bin/env python3
"""Makes the executables that the signature tests check, from a real
installer host: signed under a root made here (the test adds it to the
machine's Root store and takes it out again), by the expected signer and by
others, with nested signatures, and altered after signing. No key is kept.

usage: make_signature_test_files.py OSSLSIGNCODE BRANDING_JSON HOST_EXE OUT_DIR
"""
import datetime
import hashlib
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

    def __init__(self, folder, label, name, issuer=None, ca=False, name_as=NameOID.COMMON_NAME,
                 usage=ExtendedKeyUsageOID.CODE_SIGNING):
        self.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        subject = x509.Name([x509.NameAttribute(name_as, name)])
        now = datetime.datetime.now(datetime.timezone.utc)
        builder = (x509.CertificateBuilder().subject_name(subject)
                   .issuer_name(issuer.cert.subject if issuer else subject)
                   .public_key(self.key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now - datetime.timedelta(days=1))
                   .not_valid_after(now + datetime.timedelta(days=365))
                   .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
        if usage and (not ca or issuer):
            builder = builder.add_extension(x509.ExtendedKeyUsage([usage]), critical=False)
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


def sign(identity, source, target, nest=False, digest="sha256", osslsigncode="osslsigncode"):
    subprocess.run([osslsigncode, "sign", *(["-nest"] if nest else []),
                    "-certs", str(identity.cert_pem), "-key", str(identity.key_pem), "-h", digest,
                    "-in", str(source), "-out", str(target)], check=True, capture_output=True,
                   timeout=60)
    return target


# What an attacker makes of the maker's name and signatures, by the line
# that the signer check writes when it refuses each; "Cert signer name has
# 0 size" is the log's line for a certificate without a common name.
FORGERIES = {
    "transplanted": "the signed content is not what its signer signed",
    "md5": "its digests are weaker than SHA-256",
    "sha1": "its digests are weaker than SHA-256",
    "name_as_organisation": "Cert signer name has 0 size",
    "ca_leaf": "its certificate is a certificate authority's",
    "no_code_signing": "its certificate does not name code signing among its uses",
}


def forge_signatures(folder, keys, root, expected_signer, program, osslsigncode="osslsigncode"):
    """The unsigned |program| under each of FORGERIES, in |folder|, the
    certificates and keys made for them in |keys|: the maker's genuine
    signature of another program with the file digest in its signed content
    swapped for |program|'s, the maker's signatures by MD5 and SHA-1, and
    certificates under |root| that bear the maker's name only as the
    organisation, are a CA's, or name no code signing. Also a genuine dual
    signature: the maker's SHA-1 one with its SHA-256 one nested in it."""
    folder, keys = str(folder), str(keys)
    maker = Identity(keys, "forging_maker", expected_signer, issuer=root)
    forgers = {
        "name_as_organisation": Identity(keys, "organisation", expected_signer, issuer=root,
                                         name_as=NameOID.ORGANIZATION_NAME),
        "ca_leaf": Identity(keys, "ca_leaf", expected_signer, issuer=root, ca=True),
        "no_code_signing": Identity(keys, "no_usage", expected_signer, issuer=root, usage=None),
    }

    def target(name):
        return os.path.join(folder, name + os.path.splitext(str(program))[1])

    donor = os.path.join(keys, "donor" + os.path.splitext(str(program))[1])
    with open(program, "rb") as source, open(donor, "wb") as f:
        f.write(source.read() + b"\0" * 512)  # Another program, with a digest of its own.

    files = {name: sign(identity, program, target(name), osslsigncode=osslsigncode)
             for name, identity in forgers.items()}
    for digest in ("md5", "sha1"):
        files[digest] = sign(maker, program, target(digest), digest=digest,
                             osslsigncode=osslsigncode)
    files["transplanted"] = transplant_signature(
        sign(maker, donor, donor + ".signed", osslsigncode=osslsigncode), files["sha1"],
        target("transplanted"))
    files["dual_sha1_sha256"] = sign(maker, files["sha1"], target("dual_sha1_sha256"), nest=True,
                                     osslsigncode=osslsigncode)
    return files


def _security_entry(image):
    """Where the image's certificate-table entry lies, and the table's
    offset and size."""
    pe = int.from_bytes(image[0x3C:0x40], "little")
    optional = pe + 24
    magic = int.from_bytes(image[optional:optional + 2], "little")
    entry = optional + (96 if magic == 0x10B else 112) + 4 * 8
    return (entry, int.from_bytes(image[entry:entry + 4], "little"),
            int.from_bytes(image[entry + 4:entry + 8], "little"))


def authenticode_digest(image):
    """The SHA-256 that a signature's signed content names for |image|."""
    pe = int.from_bytes(image[0x3C:0x40], "little")
    checksum = pe + 24 + 64
    entry, table, size = _security_entry(image)
    end = table if size else len(image)
    return hashlib.sha256(image[:checksum] + image[checksum + 4:entry] +
                          image[entry + 8:end]).digest()


def _signature(image):
    _, table, _ = _security_entry(image)
    start = table + 8
    length = image[start + 1]
    if length & 0x80:
        count = length & 0x7F
        return image[start:start + 2 + count + int.from_bytes(
            image[start + 2:start + 2 + count], "big")]
    return image[start:start + 2 + length]


def transplant_signature(donor, holder, output):
    """|holder| whose certificate table holds the signature of |donor|, with
    the digest that the signed content names swapped for |holder|'s own: the
    signer's signature still verifies, only its messageDigest no longer
    matches what it signs."""
    with open(donor, "rb") as f:
        donor_image = f.read()
    with open(holder, "rb") as f:
        image = bytearray(f.read())
    pkcs7 = _signature(donor_image)
    old, new = authenticode_digest(donor_image), authenticode_digest(image)
    assert pkcs7.count(old) == 1, "the donor's file digest is not in its signature once"
    pkcs7 = pkcs7.replace(old, new)
    body = pkcs7 + b"\0" * (-len(pkcs7) % 8)
    table = (8 + len(body)).to_bytes(4, "little") + (0x0200).to_bytes(2, "little") + \
        (0x0002).to_bytes(2, "little") + body
    entry, offset, _ = _security_entry(image)
    image = image[:offset] + table
    image[entry + 4:entry + 8] = len(table).to_bytes(4, "little")
    with open(output, "wb") as f:
        f.write(image)
    return output


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    osslsigncode, branding, host, out = argv[1:]
    with open(branding, encoding="utf-8") as f:
        expected_signer = json.load(f)["expected_signer"]

    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)

    def sign_as(identity, source, name, nest=False):
        return sign(identity, source, os.path.join(out, name), nest=nest,
                    osslsigncode=osslsigncode)

    with tempfile.TemporaryDirectory() as work:
        root = Identity(work, "root", "Signature Test Root", ca=True)
        maker = Identity(work, "maker", expected_signer, issuer=root)
        foreign = Identity(work, "foreign", "Other Publisher Ltd", issuer=root)
        # The expected name on a certificate that no trusted root vouches for.
        self_made = Identity(work, "self_made", expected_signer)

        unsigned = os.path.join(out, "unsigned.exe")
        shutil.copy(host, unsigned)
        genuine = sign_as(maker, unsigned, "genuine.exe")
        foreign_signed = sign_as(foreign, unsigned, "foreign.exe")
        sign_as(maker, foreign_signed, "dual.exe", nest=True)
        sign_as(self_made, foreign_signed, "forged_nest.exe", nest=True)
        forge_signatures(out, work, root, expected_signer, unsigned, osslsigncode=osslsigncode)
        with open(genuine, "rb") as f:
            altered = bytearray(f.read())
        altered[ALTERED_OFFSET] ^= 0xFF
        with open(os.path.join(out, "altered.exe"), "wb") as f:
            f.write(altered)
        with open(os.path.join(out, "root.der"), "wb") as f:
            f.write(root.cert.public_bytes(serialization.Encoding.DER))


if __name__ == "__main__":
    main(sys.argv)
