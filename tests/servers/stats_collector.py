"""A statistics collector on 127.0.0.1:9000 for the end-to-end tests.

Refuses the first --refuse posts (1 unless told) with 500, so that the
sender's retry is exercised, and accepts every later one with 201. Prints
"ready" once it listens, then one JSON line per connection it accepts and
one per post: the path, the status, the installer's header and the body in
hex. Ends after --max-posts posts or --timeout seconds, whichever is
first."""

import argparse
import http.server
import json
import sys

from serving import serve_for, shut_down_soon

HOST, PORT = "127.0.0.1", 9000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True, help="name of the header to report")
    parser.add_argument("--max-posts", type=int, default=100)
    parser.add_argument("--refuse", type=int, default=1, help="posts answered with 500")
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()
    posts = []

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            posts.append(body)
            status = 500 if len(posts) <= args.refuse else 201
            print(json.dumps({"path": self.path, "status": status,
                              "header": self.headers.get_all(args.header) or [],
                              "body": body.hex()}), flush=True)
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()
            if len(posts) >= args.max_posts:
                shut_down_soon(self.server)

        def log_message(self, *_):
            pass

    class Server(http.server.ThreadingHTTPServer):
        def process_request(self, request, client_address):
            print(json.dumps({"connection": client_address[0]}), flush=True)
            super().process_request(request, client_address)

    server = Server((HOST, PORT), Handler)
    serve_for(server, args.timeout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
