#!/usr/bin/env python3
"""A small HTTP server for the tests, on 127.0.0.1 only.

Serves the files of a folder, plus a few ways to misbehave:
  /status/<code>        answers with that status and a short body
  /short/<file>         announces the file's length plus 1000 bytes, sends the
                        file, then closes the connection
  /slow/<file>          sends the file in pieces over about two seconds
  /stall/<file>         announces the file's length, sends its first half, then
                        sends nothing more and keeps the connection open
  /stall-early/<file>   accepts and reads the request, then never answers
  /redirect/<path>      302 to /<path>
  /endless              sends zeros without end and without a length, until
                        the client closes the connection
  /endless-announced    the same, announcing a length of one tebibyte
Prints the port it listens on as its first line, then serves until killed.

Usage: http_server.py [--tls CERTIFICATE KEY] [--log FILE] <folder>
  --tls  speaks HTTPS with that certificate and its key (PEM files)
  --log  appends the path of every request to FILE, one a line, once its
         answer has been sent, so a test can wait for what a client fetched
"""
import argparse
import http.server
import os
import ssl
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()
        super().setup()

    def _file(self, name):
        path = os.path.join(self.server.root, name.split("?", 1)[0].lstrip("/"))
        with open(path, "rb") as f:
            return f.read()

    def _stall(self):
        # Until the client gives up (or the server is stopped): a read returns
        # nothing only once the client has closed its end.
        while self.rfile.read1(1):
            pass
        time.sleep(0.1)

    def do_GET(self):
        self._answer()
        if self.server.log:
            with open(self.server.log, "a") as log:
                log.write(self.path + "\n")

    def _answer(self):
        parts = self.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        try:
            if kind == "status":
                body = b"status page\n"
                self.send_response(int(rest))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            elif kind == "short":
                data = self._file(rest)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data) + 1000))
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                self.close_connection = True
            elif kind == "slow":
                data = self._file(rest)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                step = max(1, len(data) // 20)
                for i in range(0, len(data), step):
                    self.wfile.write(data[i:i + step])
                    self.wfile.flush()
                    time.sleep(0.1)
            elif kind == "stall":
                data = self._file(rest)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self._stall()
            elif kind == "stall-early":
                self._stall()
            elif kind in ("endless", "endless-announced"):
                self.send_response(200)
                if kind == "endless-announced":
                    self.send_header("Content-Length", str(1 << 40))
                self.end_headers()
                block = bytes(64 * 1024)
                while True:
                    self.wfile.write(block)
            elif kind == "redirect":
                self.send_response(302)
                self.send_header("Location", "/" + rest)
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                data = self._file(self.path)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
        except (FileNotFoundError, IsADirectoryError, ValueError):
            self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERTIFICATE", "KEY"))
    parser.add_argument("--log")
    parser.add_argument("folder")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.root = args.folder
    server.log = args.log
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        # The handshake happens in the request's own thread, so one client
        # that never completes it cannot hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
