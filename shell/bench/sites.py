"""Serves one small site per colour on 127.0.0.1, each on its own free port, until stopped.

Usage: sites.py RRGGBB [RRGGBB ...]
Prints the ports, one line, in the order of the colours; every path answers with a page whose
whole background is that colour.
"""

import http.server
import sys
import threading


def handler_for(colour):
    page = (
        "<!doctype html><title>%s</title>"
        "<style>html,body{margin:0;height:100%%;background:#%s}</style><p>site</p>" % (colour, colour)
    ).encode()

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    return Page


servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(c)) for c in sys.argv[1:]]
print(" ".join(str(s.server_address[1]) for s in servers), flush=True)
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
servers[0].serve_forever()
