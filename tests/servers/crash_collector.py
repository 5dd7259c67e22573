"""A crash collector on 127.0.0.1:9001 for the end-to-end tests; with
--https ROOT_DER on 127.0.0.1:9443 over HTTPS instead, with a certificate
from a new root whose certificate it writes to ROOT_DER.

Answers every POST with --status (200 unless told); with --redirect URL a
307 to that URL; with --stall it reads and prints each POST but never
answers. --host listens on another loopback address. Prints "ready" once it
listens, then one JSON line per POST: the path, the status, the request's
Content-Type and Content-Encoding, the form fields and the files, each file
with its field name, file name, content type, size and first bytes in hex.
The body is taken apart with the standard email package, after gunzip when
the request says so. Ends after --max-posts posts or --timeout seconds,
whichever is first."""

import argparse
import email.parser
import email.policy
import gzip
import http.server
import json
import ssl
import sys
import time

from download_server import make_certificates
from serving import post_collector, serve_for

HOST, PORT, HTTPS_PORT = "127.0.0.1", 9001, 9443
HEAD_BYTES = 16


def parse_form(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return {"error": "not multipart"}
    fields, files = {}, []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        payload = part.get_payload(decode=True)
        if part.get_filename() is None:
            fields.setdefault(name, []).append(payload.decode("utf-8"))
        else:
            files.append({"name": name, "filename": part.get_filename(),
                          "content_type": part.get_content_type(), "size": len(payload),
                          "head": payload[:HEAD_BYTES].hex()})
    return {"fields": fields, "files": files, "defects": [str(d) for d in message.defects]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--max-posts", type=int, default=100)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--stall", action="store_true", help="never answer")
    parser.add_argument("--redirect", metavar="URL", help="answer with a 307 to URL")
    parser.add_argument("--host", default=HOST)
    parser.add_argument("--https", metavar="ROOT_DER", help="serve HTTPS; the root goes here")
    args = parser.parse_args()

    def answer(request, body, count):
        content_type = request.headers.get("Content-Type", "")
        encoding = request.headers.get("Content-Encoding")
        line = {"path": request.path, "status": args.status, "content_type": content_type,
                "content_encoding": encoding, "size": len(body)}
        try:
            line.update(parse_form(content_type,
                                   gzip.decompress(body) if encoding == "gzip" else body))
        except Exception as error:  # Reported, so that the test shows it.
            line["error"] = repr(error)
        print(json.dumps(line), flush=True)
        if args.stall:
            time.sleep(args.timeout)
        if args.redirect:
            return 307, {"Location": args.redirect}
        return args.status

    server = http.server.ThreadingHTTPServer((args.host, HTTPS_PORT if args.https else PORT),
                                             post_collector(answer, args.max_posts))
    if args.https:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*make_certificates(args.https))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    serve_for(server, args.timeout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
