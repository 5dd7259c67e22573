"""A download server for loopback tests, over HTTP and HTTPS, that can be told
to misbehave.

    download_server.py HTTP_PORT HTTPS_PORT ROOT_CERT_DER

makes a root certificate and a server certificate for localhost and
127.0.0.1 (the root is written to ROOT_CERT_DER for the client to trust; no
key leaves this process), then prints "ready" once both ports listen.

A request names its plan in the path: /PLAN/TOKEN[/...]?size=N&to=URL&path=FILE. PLAN
is a list of answers joined by "+", one for each request made with the same
TOKEN, the last repeating; a test takes a fresh TOKEN for each download.
The resource of a size is the bytes i % 251, so any byte out of place shows;
with "path" it is the bytes of that file instead. Each request is also
printed as "request " and a JSON account of it: method, path, user agent,
range and body.

    ok        the resource, honouring a Range header (206 with Content-Range)
    cut       like ok, but the connection is cut halfway through the body
    norange   200 and the whole resource, whatever range was asked for
    norangecut  like norange, but cut halfway between the byte asked for and
              the end (a server without range support, on a bad line)
    badrange  206 and the whole resource, labelled as starting at byte 0
    empty     the headers of ok, then the connection is cut before any byte
    nolength  200 and the resource without Content-Length, then close
    slow      like ok, sent 64 bytes at a time with a pause between
    slownorange  200 and the whole resource whatever range was asked for, at
              16 KiB/s
    liar      200 and the whole resource whatever range was asked for, under a
              Content-Length twice its size, then a clean close
    dripbusy  in turn one byte of the resource (200 at first, then 206 from
              the byte asked for) under the length of the whole, then a
              clean close; and a 503
    cookie    302 to the URL in "to", setting a cookie
    redirect  302 to the URL in "to"; rNNN the same with status NNN (r307)
    loop      302 to the same URL, for ever
    hang      reads the request and never answers
    trickle   the headers of ok, then the body a byte a second; the
              connection is cut after 40 s, longer than a client waits
    drip      the status line and the headers a byte a second, never
              finished; the connection is cut after 40 s
    hold      200 and the resource without Content-Length, then the
              connection is held open without a byte more
    endless   200 without Content-Length, and bytes that never end
    echo      200 and a JSON account of the request: method, path, headers, body
    text      200 and the bytes given in hexadecimal in "hex" (which also
              gives the resource of the plans above)
    sNNN      an empty answer with status NNN (s404, s503, s407)
"""

import datetime
import ipaddress
import json
import socket
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

SLOW_CHUNK = 64
SLOW_PAUSE = 0.01
# 16 KiB/s.
SLOW_LINE_CHUNK = 1024
SLOW_LINE_PAUSE = 1 / 16
# Longer than any client waits for an answer.
HANG_SECONDS = 600
TRICKLE_PAUSE = 1.0
TRICKLE_BYTES = 40

_counts = {}
_counts_lock = threading.Lock()


def resource(size):
    return bytes(i % 251 for i in range(size))


def next_answer(plan, token):
    """The answer's kind and how many requests of the token came before."""
    answers = plan.split("+")
    with _counts_lock:
        index = _counts.get((plan, token), 0)
        _counts[(plan, token)] = index + 1
    return answers[min(index, len(answers) - 1)], index


def requested_start(header):
    if not header or not header.startswith("bytes="):
        return None
    start = header[len("bytes="):].split("-", 1)[0]
    return int(start) if start.isdigit() else None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        print(f"{self.command} {self.path} Range={self.headers.get('Range')}", flush=True)

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.answer(self.rfile.read(length))

    def answer(self, body):
        print("request " + json.dumps({"method": self.command, "path": self.path,
                                       "user_agent": self.headers.get("User-Agent"),
                                       "range": self.headers.get("Range"),
                                       "body": body.decode("latin-1")}), flush=True)
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        if len(parts) < 2:
            return self.send_status(404)
        kind, index = next_answer(parts[0], parts[1])
        if "path" in query:
            with open(query["path"], "rb") as source:
                data = source.read()
        elif "hex" in query:
            data = bytes.fromhex(query["hex"])
        else:
            data = resource(int(query.get("size", "0")))
        start = requested_start(self.headers.get("Range"))

        if kind.startswith("s") and kind[1:].isdigit():
            extra = {"Proxy-Authenticate": 'Basic realm="test"'} if kind == "s407" else {}
            return self.send_status(int(kind[1:]), extra)
        if kind == "redirect":
            return self.send_status(302, {"Location": query["to"]})
        if kind == "cookie":
            return self.send_status(302, {"Location": query["to"],
                                          "Set-Cookie": "tracked=1; Path=/; Max-Age=3600"})
        if kind.startswith("r") and kind[1:].isdigit():
            return self.send_status(int(kind[1:]), {"Location": query["to"]})
        if kind == "loop":
            return self.send_status(302, {"Location": self.path})
        if kind == "hang":
            return self.hang()
        if kind == "drip":
            return self.drip()
        if kind == "trickle":
            return self.send_body(200, data, keep=TRICKLE_BYTES, chunk=1, pause=TRICKLE_PAUSE)
        if kind == "hold":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            return self.hang()
        if kind == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            block = resource(64 * 1024)
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
            return
        if kind == "echo":
            account = {"method": self.command, "path": self.path,
                       "headers": dict(self.headers.items()),
                       "body": body.decode("latin-1")}
            return self.send_body(200, json.dumps(account).encode())
        if kind == "text":
            return self.send_body(200, bytes.fromhex(query.get("hex", "")))
        if kind == "nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True
            return
        if kind == "norange":
            return self.send_body(200, data)
        if kind == "norangecut":
            asked = min(start or 0, len(data))
            return self.send_body(200, data, keep=asked + (len(data) - asked) // 2)
        if kind == "slownorange":
            return self.send_body(200, data, chunk=SLOW_LINE_CHUNK, pause=SLOW_LINE_PAUSE)
        if kind == "liar":
            return self.send_body(200, data, {"Content-Length": str(2 * len(data))},
                                  keep=len(data), length=False)
        if kind == "dripbusy":
            if index % 2 == 1:
                return self.send_status(503)
            if start is None:
                return self.send_body(200, data, keep=1)
            return self.send_body(206, data[start:], {
                "Content-Range": f"bytes {start}-{len(data) - 1}/{len(data)}"}, keep=1)
        if kind == "badrange":
            return self.send_body(206, data, {"Content-Range": f"bytes 0-{len(data) - 1}/{len(data)}"})

        status, extra, sent = 200, {}, data
        if start is not None and start <= len(data):
            status, sent = 206, data[start:]
            extra = {"Content-Range": f"bytes {start}-{len(data) - 1}/{len(data)}"}
        if kind == "cut":
            return self.send_body(status, sent, extra, keep=len(sent) // 2)
        if kind == "empty":
            return self.send_body(status, sent, extra, keep=0)
        if kind == "slow":
            return self.send_body(status, sent, extra, chunk=SLOW_CHUNK)
        return self.send_body(status, sent, extra)

    def send_status(self, status, headers=None):
        self.send_body(status, b"", headers)

    def drip(self):
        """The start of an answer, a byte a second, never reaching its end."""
        start = b"HTTP/1.1 201 Created\r\nX-Drip: " + b"." * TRICKLE_BYTES
        try:
            for offset in range(TRICKLE_BYTES):
                self.wfile.write(start[offset:offset + 1])
                self.wfile.flush()
                time.sleep(TRICKLE_PAUSE)
        except OSError:
            pass
        self.close_connection = True

    def hang(self):
        """Holds the connection until the client gives up on it."""
        self.wfile.flush()
        self.connection.settimeout(HANG_SECONDS)
        try:
            self.connection.recv(1)
        except OSError:
            pass
        self.close_connection = True

    def send_body(self, status, data, headers=None, keep=None, chunk=None, pause=SLOW_PAUSE,
                  length=True):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(data)))
        self.send_header("X-Served-By", "download_server")
        self.end_headers()
        if chunk:
            sent = data if keep is None else data[:keep]
            for offset in range(0, len(sent), chunk):
                try:
                    self.wfile.write(sent[offset:offset + chunk])
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(pause)
            if keep is not None:
                self.cut()
            return
        if keep is not None:
            self.wfile.write(data[:keep])
            self.wfile.flush()
            self.cut()
            return
        self.wfile.write(data)

    def cut(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class DualStackServer(ThreadingHTTPServer):
    """Listens on 127.0.0.1 and, where the namespace has it, on ::1, so that
    "localhost" works whichever address the client tries first."""
    address_family = socket.AF_INET6
    daemon_threads = True

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()


def make_server(port):
    try:
        return DualStackServer(("::", port), Handler)
    except OSError:
        ThreadingHTTPServer.daemon_threads = True
        return ThreadingHTTPServer(("127.0.0.1", port), Handler)


def make_certificates(root_path):
    """The root's certificate goes to |root_path|; the server's certificate
    and key stay in a temporary folder of this process."""
    now = datetime.datetime.now(datetime.timezone.utc)
    root_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    root_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Download Test Root")])
    root = (x509.CertificateBuilder().subject_name(root_name).issuer_name(root_name)
            .public_key(root_key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .add_extension(x509.KeyUsage(True, False, False, False, False, True, True, False, False),
                           critical=True)
            .sign(root_key, hashes.SHA256()))
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    leaf = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")]))
            .issuer_name(root_name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([
                x509.DNSName("localhost"),
                x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                x509.IPAddress(ipaddress.ip_address("::1"))]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(root_key, hashes.SHA256()))
    with open(root_path, "wb") as out:
        out.write(root.public_bytes(serialization.Encoding.DER))
    folder = tempfile.mkdtemp(prefix="download_server_")
    cert_path, key_path = f"{folder}/server.pem", f"{folder}/server.key"
    with open(cert_path, "wb") as out:
        out.write(leaf.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.TraditionalOpenSSL,
                                    serialization.NoEncryption()))
    return cert_path, key_path


def main():
    http_port, https_port, root_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    cert_path, key_path = make_certificates(root_path)
    http = make_server(http_port)
    https = make_server(https_port)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    https.socket = context.wrap_socket(https.socket, server_side=True)
    for server in (http, https):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"ready http={http_port} https={https_port}", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
