"""The Linux-side programs the client meets on its tour, all on loopback: a private X
display, the development service, the ss-server of its server groups (loopback-only
ACL) and a web server with a page to fetch through the client's proxy."""

import http.server
import json
import os
import socket
import socketserver
import subprocess
import threading
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEVSERVICE = os.path.join(ROOT, "tools", "devservice")
SS_FIXTURE = os.path.join(ROOT, "tests", "agent", "ss_fixture.py")
PYTHON = "/usr/bin/python3"

SERVICE = "http://127.0.0.1:18000/"
# The server groups of the development service name this ss-server.
SS_PORT, SS_CIPHER, SS_PASSWORD = 18388, "chacha20-ietf-poly1305", "vexa-dev-password"
# The page lives on a loopback address of its own: the client keeps its service's host
# (127.0.0.1) out of the proxy, so only another address travels through the tunnel.
PAGE_HOST, PAGE_PORT = "127.0.0.8", 18090
PAGE_BYTES = 3 * 1024 * 1024
PAGE_TITLE = b"<html><head><title>Vexa tour page</title></head><body>"


def service_control(action, **args):
    """A call of the development service's control endpoint; its JSON answer."""
    target = SERVICE + "_control/" + action
    if args:
        target += "?" + urllib.parse.urlencode(args)
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open(target, timeout=10) as answer:
        return json.loads(answer.read())


class PrivateDisplay:
    """Xvfb on the first free display of `numbers`, tall enough for the main window."""

    def __init__(self, numbers=range(70, 80), size="1280x1024x24"):
        self.numbers, self.size, self.process, self.display = numbers, size, None, None

    def start(self):
        for n in self.numbers:
            if os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
                continue
            process = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", self.size, "-nolisten", "tcp",
                                        "-dpi", "96"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    self.process, self.display = process, ":%d" % n
                    return self.display
                if process.poll() is not None:
                    break
                time.sleep(0.1)
            process.kill()
            process.wait()
        raise RuntimeError("no free X display among :%d to :%d" % (self.numbers[0], self.numbers[-1]))

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(10)
            self.process = None


class PageServer:
    """Serves one page of PAGE_BYTES at /page.html and counts the requests it answered."""

    def __init__(self, host=PAGE_HOST, port=PAGE_PORT):
        body = PAGE_TITLE + b"x" * (PAGE_BYTES - len(PAGE_TITLE) - 14) + b"</body></html>"
        served = self.served = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path != "/page.html":
                    self.send_error(404)
                    return
                served.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.server = Server((host, port), Handler)
        self.host_port = "%s:%d" % (host, port)
        self.url = "http://%s/page.html" % self.host_port
        self.size = len(body)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class SlowServer:
    """A server on 127.0.0.1:`port` whose connections wait: its one-place backlog is kept
    full, so a connect is not answered (the system retries at 1 and 3 s) until `release`
    makes room. Then it takes connections and holds them open, counting them."""

    def __init__(self, port):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(0)
        self.filler = socket.create_connection(("127.0.0.1", port))
        self.held = []
        self.accepted = 0
        self._stop = threading.Event()

    def release(self):
        """Takes every connection from now on (the filler first)."""
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        self.listener.settimeout(0.2)
        while not self._stop.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                continue
            self.held.append(connection)
            self.accepted += 1

    def stop(self):
        self._stop.set()
        for s in self.held + [self.filler, self.listener]:
            s.close()


class ServicePeers:
    """The development service and its ss-server, kept in `folder` (their logs, the
    service's accounts between runs). With `own_ss` ((port, cipher, password) of an
    ss-server already running on 127.0.0.1) the service's groups name that one instead."""

    def __init__(self, folder, own_ss=None):
        self.folder = folder
        self.own_ss = own_ss

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        port, cipher, password = self.own_ss or (SS_PORT, SS_CIPHER, SS_PASSWORD)
        if not self.own_ss:
            subprocess.run([PYTHON, SS_FIXTURE, "start", "--dir", self.folder, "--name", "ss-server",
                            "--port", str(port), "--cipher", cipher, "--password", password],
                           check=True, stdin=subprocess.DEVNULL)
        subprocess.run([os.path.join(DEVSERVICE, "start"), self.folder, "--accounts-file",
                        os.path.join(self.folder, "accounts.json"), "--ss-port", str(port),
                        "--ss-cipher", cipher, "--ss-password", password],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def stop(self):
        subprocess.run([os.path.join(DEVSERVICE, "stop"), self.folder], stdin=subprocess.DEVNULL)
        if not self.own_ss:
            subprocess.run([PYTHON, SS_FIXTURE, "stop", "--dir", self.folder, "--name", "ss-server"],
                           stdin=subprocess.DEVNULL)

    @property
    def ss_log(self):
        return os.path.join(self.folder, "ss-server.log")
