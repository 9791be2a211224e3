#!/usr/bin/env python3
"""A small HTTPS server for the updater's tests, on 127.0.0.1 with a certificate of the test's own.

Usage: https_server.py CERT KEY DOCROOT LOG
Prints the port on the first line of standard output, then serves until killed:
  /redirect/N  -> 302 to /redirect/N-1, /redirect/0 -> 302 to /latest.json
  /loop        -> 302 to /loop
  anything else -> the file under DOCROOT (200), or 404
Every request is appended to LOG as one JSON line: {"path": ..., "headers": {...}}.
"""
import http.server
import json
import os
import ssl
import sys

cert, key, docroot, log = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        with open(log, "a") as out:
            out.write(json.dumps({"path": self.path, "headers": dict(self.headers)}) + "\n")
        if self.path == "/loop":
            return self.redirect("/loop")
        if self.path.startswith("/redirect/"):
            left = int(self.path.rsplit("/", 1)[1])
            return self.redirect("/latest.json" if left == 0 else "/redirect/%d" % (left - 1))
        path = os.path.join(docroot, self.path.lstrip("/").split("?")[0])
        if not os.path.isfile(path):
            body = b"nicht da"
            self.send_response(404)
        else:
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
