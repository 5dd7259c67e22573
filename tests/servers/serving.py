"""What the collectors share: they say "ready" once they listen, end on
their own after a time limit, and end early once they have what the test
waits for."""

import http.server
import threading


def serve_for(server, seconds):
    """Serves until shut_down_soon() or for |seconds|, whichever is first."""
    deadline = threading.Timer(seconds, server.shutdown)
    deadline.daemon = True
    deadline.start()
    print("ready", flush=True)
    server.serve_forever()


def shut_down_soon(server):
    """Ends serve_for() from a handler, which cannot wait for it itself."""
    threading.Thread(target=server.shutdown, daemon=True).start()


def post_collector(answer, max_posts):
    """A request handler that reads each POST's body, prints and answers it
    through answer(request, body, count) (which returns the status, or the
    status and a dict of headers; the answer's body is empty), and ends
    serve_for() after |max_posts| posts."""
    posts = []
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                posts.append(body)
                count = len(posts)
            status = answer(self, body, count)
            status, headers = status if isinstance(status, tuple) else (status, {})
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", "0")
            self.end_headers()
            if count >= max_posts:
                shut_down_soon(self.server)

        def log_message(self, *_):
            pass

    return Handler
