"""The site that side_by_side.py loads, served on 127.0.0.1, with a load beacon.

Usage: beacon_site.py PORT
Serves "/index.html" (about 50 KB of text and one small image, the same every time), "/img.png" and
"/rail.html" (a small page in the rail's place, for the bare window: "?n=N" gives it N buttons, 4
by default, placed as the program's rail places its instance buttons; a click on one posts its
number to the bare window, which shows that site). The site's load handler asks
for "/loaded?…"; the server answers 204 and prints "LOADED <CLOCK_MONOTONIC microseconds>" on its
standard output, so that every contender is timed by the same event in the same clock.
"""

import http.server
import random
import struct
import sys
import time
import zlib


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(
        b"\x00" + bytes(c for x in range(width) for c in ((x * 4) & 255, (y * 4) & 255, ((x + y) * 2) & 255))
        for y in range(height)
    )
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def site_page():
    rng = random.Random(42)
    words = (
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea "
        "commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum fugiat nulla pariatur"
    ).split()

    def sentence():
        text = " ".join(rng.choice(words) for _ in range(rng.randint(8, 18)))
        return text[0].upper() + text[1:] + "."

    parts, section = [], 0
    while sum(map(len, parts)) < 47000:
        section += 1
        parts.append(f'<h2 id="s{section}">Section {section}: {sentence()[:40]}</h2>\n')
        for _ in range(3):
            parts.append("<p>" + " ".join(sentence() for _ in range(5)) + "</p>\n")
        parts.append("<ul>" + "".join(f"<li>{sentence()}</li>" for _ in range(4)) + "</ul>\n")
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>benchmark site</title>
<style>body{{font:15px/1.5 sans-serif;max-width:60em;margin:1em auto;padding:0 1em;color:#222}}
h2{{color:#345}} img{{float:right;margin:0 0 1em 1em}}</style></head>
<body><h1>Benchmark page</h1><img src="img.png" width="64" height="64" alt="logo">
{"".join(parts)}
<script>addEventListener('load', () => {{ document.title = 'LOADED'; fetch('/loaded?' + Math.random()); }});</script>
</body></html>
"""


def rail_page(buttons):
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>rail</title>
<style>html,body{{margin:0;height:100%;background:#223}}
nav{{display:flex;flex-direction:column;align-items:center;gap:10px;padding:14px 0;height:100%;box-sizing:border-box}}
button{{width:44px;height:44px;flex-shrink:0;border:0;border-radius:13px;background:#667}}</style>
</head><body><nav>{"<button></button>" * buttons}</nav>
<script>document.querySelectorAll("button").forEach((b, n) => b.addEventListener("click",
  () => window.webkit.messageHandlers.rail.postMessage(n)));</script></body></html>
"""

PAGES = {
    "/index.html": ("text/html; charset=utf-8", site_page().encode()),
    "/img.png": ("image/png", png(64, 64)),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if self.path.startswith("/loaded"):
            print(f"LOADED {time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000}", flush=True)
            self.send_response(204)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path, _, query = self.path.partition("?")
        if path == "/rail.html":
            buttons = int(query[2:]) if query.startswith("n=") and query[2:].isdigit() else 4
            kind, body = "text/html; charset=utf-8", rail_page(buttons).encode()
        else:
            kind, body = PAGES.get(path, ("text/plain", b"not found"))
        self.send_response(200 if path in PAGES or path == "/rail.html" else 404)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
