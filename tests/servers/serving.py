"""What the collectors share: they say "ready" once they listen, end on
their own after a time limit, and end early once they have what the test
waits for."""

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
