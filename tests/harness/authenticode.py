"""Authenticode signatures made for the tests: certificates of their own,
signing with the signing tool, a timestamping service on loopback, and
enough DER to walk to a signature's first signer and rebuild it."""

import base64
import datetime
import hashlib
import http.server
import pathlib
import subprocess
import threading

import pefile
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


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
