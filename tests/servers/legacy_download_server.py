"""HTTPS server for the bootstrap's download: the redirector path answers
with a redirect to the file (or to wherever the test says), and the file is
served by a plan of behaviours, one per request, the last one repeating.

    legacy_download_server.py PORT CERT KEY FILE PLAN [REDIRECT_TARGET]

PLAN is a comma-separated list of:
  full          200 with the whole file, whatever was asked
  range         206 from the asked offset (200 with the whole file when no
                range was asked)
  cut:N         like range, but the connection closes after N bytes
  empty206      206 naming the rest of the file, closed before any byte
  503           503 with a page of text as its body
  liar          200 with the whole file, whatever was asked, under a
                Content-Length ten times its size
  huge          200 naming a Content-Length of 1 GiB, then closed
  endless       200 without a Content-Length, then zeros until the client
                stops reading (at most ENDLESS_LIMIT bytes)
  stall         reads the request and answers nothing for STALL_SECONDS
  slow:S        200 with the whole file, spread over S seconds

Prints "ready" once listening, then one JSON line per request."""

import http.server
import json
import re
import socket
import ssl
import sys
import threading
import time

REDIRECTOR_PATH = "/tarna/winxpvista/windows"
FILE_PATH = "/files/installer.exe"
BUSY_PAGE = b"<html><body>Busy, try again later.</body></html>" * 40
HUGE_LENGTH = 1 << 30
ENDLESS_LIMIT = 320 << 20  # Past the bootstrap's limit.
ENDLESS_PIECE = b"\0" * (1 << 16)
STALL_SECONDS = 60
SLOW_PIECES = 100


def main():
    port, cert, key, file_name, plan = sys.argv[1:6]
    redirect_target = sys.argv[6] if len(sys.argv) > 6 else None
    body = open(file_name, "rb").read()
    steps = plan.split(",")
    served = [0]
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            asked = self.headers.get("Range")
            print(json.dumps({"path": self.path, "range": asked, "time": time.monotonic()}),
                  flush=True)
            if self.path == REDIRECTOR_PATH:
                target = redirect_target or f"https://localhost:{port}{FILE_PATH}"
                return self.answer(302, b"", {"Location": target})
            if self.path != FILE_PATH:
                return self.answer(404, b"")
            with lock:
                step = steps[min(served[0], len(steps) - 1)]
                served[0] += 1
            start = int(re.fullmatch(r"bytes=(\d+)-", asked).group(1)) if asked else 0
            if step == "full":
                return self.answer(200, body)
            if step == "503":
                return self.answer(503, BUSY_PAGE)
            if step == "empty206":
                return self.partial(start, 0)
            if step == "liar":
                return self.answer(200, body, {"Content-Length": str(len(body) * 10)}, close=True)
            if step == "huge":
                return self.answer(200, b"", {"Content-Length": str(HUGE_LENGTH)}, close=True)
            if step == "endless":
                return self.endless()
            if step == "stall":
                time.sleep(STALL_SECONDS)
                self.close_connection = True
                return None
            if step.startswith("slow:"):
                return self.slowly(float(step[5:]))
            if step == "range":
                return self.partial(start, len(body) - start)
            if step.startswith("cut:"):
                return self.partial(start, int(step[4:]))
            raise ValueError(step)

        def partial(self, start, sent):
            rest = body[start:]
            status, headers = 200, {}
            if self.headers.get("Range"):
                status = 206
                headers["Content-Range"] = f"bytes {start}-{len(body) - 1}/{len(body)}"
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(rest)))
            self.end_headers()
            self.wfile.write(rest[:sent])
            self.wfile.flush()
            if sent < len(rest):  # Cut the transfer short.
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)

        def answer(self, status, content, headers=None, close=False):
            headers = {"Content-Length": str(len(content)), **(headers or {})}
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(content)
            if close:
                self.close_connection = True
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)

        def endless(self):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            sent = 0
            try:
                while sent < ENDLESS_LIMIT:
                    self.wfile.write(ENDLESS_PIECE)
                    sent += len(ENDLESS_PIECE)
            except OSError:
                pass
            print(f"endless sent {sent}", flush=True)

        def slowly(self, seconds):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            piece = -(-len(body) // SLOW_PIECES)
            for offset in range(0, len(body), piece):
                self.wfile.write(body[offset:offset + piece])
                self.wfile.flush()
                time.sleep(seconds / SLOW_PIECES)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
