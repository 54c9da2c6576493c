#!/usr/bin/python3
"""Loopback peers for the HTTP tests: a web server with one behaviour per path and a
logging HTTP proxy that answers every request itself (it never connects anywhere).

    io_test_servers.py start STATE_DIR   # returns once both ports accept
    io_test_servers.py stop STATE_DIR
"""
import os
import signal
import socket
import socketserver
import sys
import threading
import time

HOST = "127.0.0.1"
WEB_PORT = 18100
PROXY_PORT = 18101

# A body with zero bytes all through it (also the first byte).
ZERO_BODY = bytes(i % 251 for i in range(5000))
# Beyond the client's limit for an answer held in memory (4 MiB).
BIG_BODY_SIZE = 5 * 1024 * 1024


def read_head(rfile):
    """The raw request head (request line and header lines) as received."""
    head = b""
    while True:
        line = rfile.readline(65536)
        if not line:
            return None
        head += line
        if line in (b"\r\n", b"\n"):
            return head


def answer(wfile, status, body, extra=b""):
    reason = {200: b"OK", 302: b"Found", 404: b"Not Found", 500: b"Internal Server Error"}[status]
    wfile.write(b"HTTP/1.1 %d %s\r\nContent-Type: application/octet-stream\r\n"
                b"Content-Length: %d\r\nConnection: close\r\n%s\r\n"
                % (status, reason, len(body), extra) + body)


class WebHandler(socketserver.StreamRequestHandler):
    def handle(self):
        head = read_head(self.rfile)
        if head is None:
            return
        path = head.split(b" ")[1] if b" " in head else b"/"
        if path == b"/silent":
            time.sleep(12)  # accepts, then says nothing
            return
        if path == b"/echo-head":
            answer(self.wfile, 200, head)
        elif path == b"/ok":
            answer(self.wfile, 200, b"hello from loopback")
        elif path == b"/missing":
            answer(self.wfile, 404, b"this page is not here")
        elif path == b"/zeros":
            answer(self.wfile, 200, ZERO_BODY)
        elif path == b"/zeros-small":
            answer(self.wfile, 200, b"abc\x00def")
        elif path == b"/redirect":
            answer(self.wfile, 302, b"moved", b"Location: http://127.0.0.1:%d/ok\r\n" % WEB_PORT)
        elif path == b"/error":
            answer(self.wfile, 500, b"server failed")
        elif path == b"/big":
            answer(self.wfile, 200, b"x" * BIG_BODY_SIZE)
        elif path == b"/trickle":
            # 10 bytes every 300 ms: a page that takes half a minute to arrive.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n")
            try:
                for _ in range(100):
                    self.wfile.write(b"t" * 10)
                    self.wfile.flush()
                    time.sleep(0.3)
            except OSError:
                return
        else:
            answer(self.wfile, 404, b"unknown path")


class ProxyHandler(socketserver.StreamRequestHandler):
    log_path = None

    def handle(self):
        head = read_head(self.rfile)
        if head is None:
            return
        request_line = head.split(b"\r\n")[0]
        with open(self.log_path, "ab") as log:
            log.write(request_line + b"\n")
        answer(self.wfile, 200, b"proxied " + request_line)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def serve(state_dir):
    ProxyHandler.log_path = os.path.join(state_dir, "proxy.log")
    servers = [Server((HOST, WEB_PORT), WebHandler), Server((HOST, PROXY_PORT), ProxyHandler)]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        time.sleep(3600)


def accepting(port):
    try:
        socket.create_connection((HOST, port), timeout=0.5).close()
        return True
    except OSError:
        return False


def start(state_dir):
    os.makedirs(state_dir, exist_ok=True)
    stop(state_dir)
    if os.fork() == 0:
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        with open(os.path.join(state_dir, "servers.pid"), "w") as f:
            f.write(str(os.getpid()))
        serve(state_dir)
    deadline = time.time() + 10
    while time.time() < deadline:
        if accepting(WEB_PORT) and accepting(PROXY_PORT):
            return 0
        time.sleep(0.1)
    print("the loopback test servers did not start", file=sys.stderr)
    return 1


def stop(state_dir):
    pid_file = os.path.join(state_dir, "servers.pid")
    try:
        with open(pid_file) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    try:
        os.remove(pid_file)
    except OSError:
        pass
    return 0


if __name__ == "__main__":
    command, state = sys.argv[1], sys.argv[2]
    sys.exit(start(state) if command == "start" else stop(state))
