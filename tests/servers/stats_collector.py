"""A statistics collector on 127.0.0.1:9000 for the end-to-end tests.

Refuses the first --refuse posts (1 unless told) with 500, so that the
sender's retry is exercised, and accepts every later one with 201; with
--redirect URL answers every post with a 307 to that URL. --host listens on
another loopback address. Prints
"ready" once it listens, then one JSON line per connection it accepts and
one per post: the path, the status, the installer's header and the body in
hex. Ends after --max-posts posts or --timeout seconds, whichever is
first."""

import argparse
import http.server
import json
import sys

from serving import post_collector, serve_for

HOST, PORT = "127.0.0.1", 9000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True, help="name of the header to report")
    parser.add_argument("--max-posts", type=int, default=100)
    parser.add_argument("--refuse", type=int, default=1, help="posts answered with 500")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--redirect", metavar="URL", help="answer with a 307 to URL")
    parser.add_argument("--host", default=HOST)
    args = parser.parse_args()

    def answer(request, body, count):
        status = 500 if count <= args.refuse else 201
        if args.redirect:
            status = 307
        print(json.dumps({"path": request.path, "status": status,
                          "header": request.headers.get_all(args.header) or [],
                          "body": body.hex()}), flush=True)
        return (status, {"Location": args.redirect}) if args.redirect else status

    class Server(http.server.ThreadingHTTPServer):
        def process_request(self, request, client_address):
            print(json.dumps({"connection": client_address[0]}), flush=True)
            super().process_request(request, client_address)

    server = Server((args.host, PORT), post_collector(answer, args.max_posts))
    serve_for(server, args.timeout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
