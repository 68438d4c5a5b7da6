#!/usr/bin/env python3
"""A time-stamping service (RFC 3161) for the signing tests, on 127.0.0.1 only.

    tsa-stub.py CONFIG PORT-FILE LIFETIME

Answers each POSTed time-stamp query with `openssl ts -reply` under CONFIG (an openssl
configuration whose [tsa] section names the stamping certificate and key), writes the port it
was given to PORT-FILE once it listens, and stops after LIFETIME seconds whatever happens, so a
test that dies cannot leave it behind. Every query is counted in PORT-FILE.log, so a test can
tell a stamped signature from one that never asked.
"""

import http.server
import os
import subprocess
import sys
import tempfile
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    config = ""
    log = ""

    def do_POST(self):  # noqa: N802 (the name http.server calls)
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length)
        with tempfile.TemporaryDirectory() as scratch:
            query_file = os.path.join(scratch, "query.tsq")
            reply_file = os.path.join(scratch, "reply.tsr")
            with open(query_file, "wb") as f:
                f.write(query)
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", self.config, "-queryfile", query_file,
                 "-out", reply_file],
                capture_output=True, check=False)
            if result.returncode != 0:
                self.send_error(500, "openssl ts -reply failed")
                sys.stderr.write(result.stderr.decode(errors="replace"))
                return
            with open(reply_file, "rb") as f:
                reply = f.read()
        with open(self.log, "a", encoding="ascii") as f:
            f.write("stamped\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, format, *args):  # noqa: A002 (http.server's signature)
        # Each request on stderr would fill the test's output; the log file counts them.
        pass


def main():
    config, port_file, lifetime = sys.argv[1], sys.argv[2], float(sys.argv[3])
    Handler.config = config
    Handler.log = port_file + ".log"
    # Port 0: the system picks a free one, so parallel runs cannot collide.
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Timer(lifetime, server.shutdown).start()
    with open(port_file + ".tmp", "w", encoding="ascii") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
