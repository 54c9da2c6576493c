"""Pieces of the agent's integration tests: the client's side of the link, the agent process
under Wine, a local HTTP origin and curl. Everything listens on and talks to 127.0.0.1 only."""
import base64
import hashlib
import http.server
import json
import os
import shutil
import socket
import socketserver
import struct
import subprocess
import tempfile
import threading
import time

from Cryptodome.Cipher import AES, DES
from Cryptodome.Hash import SHA1
from Cryptodome.Protocol.KDF import HKDF

TEXT_CIPHER_KEY = b"kxeb2035"  # the text-cipher key and IV of a prefix without overrides


def encode_server_line(line: str) -> str:
    plain = line.encode("ascii")
    pad = 8 - len(plain) % 8
    cipher = DES.new(TEXT_CIPHER_KEY, DES.MODE_CBC, iv=TEXT_CIPHER_KEY).encrypt(plain + bytes([pad]) * pad)
    return base64.b64encode(cipher).decode("ascii")


def pack(packtype: str, content: str) -> bytes:
    return ('{"Flag":"xvorpipepack","Packtype":"%s","Packcontent":"%s"}' % (packtype, content)).encode("ascii")


def frame(payload: bytes) -> bytes:
    return struct.pack("<i", len(payload)) + payload


class LinkServer:
    """Plays the client: listens for the agent, sends packs, collects its reports."""

    def __init__(self, port):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(1)
        self.port = port
        self.conn = None
        self.reports = []          # decoded JSON objects, in arrival order
        self.raw = []              # payload texts
        self.closed = False
        self.cond = threading.Condition()

    def accept(self, timeout=30):
        self.listener.settimeout(timeout)
        self.conn, _ = self.listener.accept()
        self.conn.settimeout(None)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b""
        try:
            while True:
                data = self.conn.recv(65536)
                if not data:
                    break
                buffer += data
                while len(buffer) >= 4:
                    (length,) = struct.unpack("<i", buffer[:4])
                    if len(buffer) < 4 + length:
                        break
                    payload, buffer = buffer[4:4 + length], buffer[4 + length:]
                    with self.cond:
                        self.raw.append(payload.decode("ascii"))
                        self.reports.append(json.loads(payload))
                        self.cond.notify_all()
        except OSError:
            pass
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def send_raw(self, data: bytes):
        self.conn.sendall(data)

    def send(self, packtype, content):
        self.send_raw(frame(pack(packtype, content)))

    def send_server(self, host, port, cipher, password, local_port, rule_mode):
        line = "%s %s %s %s %d %s" % (host, port, cipher, password, local_port, "1" if rule_mode else "0")
        self.send("1", encode_server_line(line))

    def wait_for(self, predicate, timeout=15):
        """The first report from now on that satisfies `predicate`, or None."""
        deadline = time.time() + timeout
        with self.cond:
            start = len(self.reports)
            while True:
                for report in self.reports[start:]:
                    if predicate(report):
                        return report
                start = len(self.reports)
                remaining = deadline - time.time()
                if remaining <= 0 or self.closed:
                    return None
                self.cond.wait(remaining)

    def wait_status(self, status, timeout=15):
        return self.wait_for(lambda r: r.get("Type") == "status" and r.get("Status") == status, timeout)

    def traffic_totals(self):
        with self.cond:
            sent = sum(r["SendTraffic"] for r in self.reports if r.get("Type") == "traffic")
            received = sum(r["RecvTraffic"] for r in self.reports if r.get("Type") == "traffic")
        return sent, received

    def url_records(self):
        with self.cond:
            return [rec for r in self.reports if r.get("Packtype") == "1" for rec in r["Records"]]

    def close(self):
        for s in (self.conn, self.listener):
            if s is not None:
                try:
                    s.close()
                except OSError:
                    pass


class AgentProcess:
    """A copy of vpnagent.exe in a fresh working folder with its profile, run under Wine."""

    def __init__(self, config, link_port, profile_text):
        self.config = config
        self.folder = tempfile.mkdtemp(prefix="vpnagent-test-")
        shutil.copy(config.agent, os.path.join(self.folder, "vpnagent.exe"))
        profile = profile_text.replace("localport = 49152", "localport = %d" % link_port)
        with open(os.path.join(self.folder, "vpnagent.conf"), "w", newline="\r\n") as f:
            f.write(profile)
        env = dict(os.environ)
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            [config.wine_run, "--prefix", config.prefix, os.path.join(self.folder, "vpnagent.exe")],
            cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)

    def log_text(self):
        text = ""
        for name in sorted(os.listdir(self.folder)):
            if name.startswith("vpnagent-") and name.endswith(".log"):
                with open(os.path.join(self.folder, name), "rb") as f:
                    text += f.read().decode("latin-1")
        return text

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def payload_bytes(size: int, seed: int = 7) -> bytes:
    """Deterministic, incompressible-looking content of a given size."""
    block = bytes((i * 131 + seed * 17 + (i >> 8) * 7) & 0xFF for i in range(65536))
    return (block * (size // len(block) + 1))[:size]


class _CountingReader:
    def __init__(self, inner, server):
        self.inner = inner
        self.server = server

    def _count(self, data):
        with self.server.lock:
            self.server.bytes_in += len(data)
        return data

    def readline(self, *args):
        return self._count(self.inner.readline(*args))

    def read(self, *args):
        return self._count(self.inner.read(*args))

    def __getattr__(self, name):
        return getattr(self.inner, name)


class _OriginHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        self.rfile = _CountingReader(self.rfile, self.server)

    def log_message(self, *args):
        pass

    def _answer(self, body: bytes, content_type="application/octet-stream"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _record(self):
        with self.server.lock:
            self.server.requests.append({"method": self.command, "path": self.path, "peer": self.client_address[1],
                                         "headers": dict(self.headers.items())})

    def do_GET(self):
        self._record()
        if self.path.startswith("/file/"):
            self._answer(payload_bytes(int(self.path[len("/file/"):])))
        elif self.path.startswith("/slow/"):
            # /slow/SIZE/SECONDS: SIZE known bytes spread over about SECONDS.
            size, seconds = (int(x) for x in self.path[len("/slow/"):].split("/"))
            body = payload_bytes(size)
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            pieces = 20
            for i in range(pieces):
                self.wfile.write(body[i * size // pieces:(i + 1) * size // pieces])
                self.wfile.flush()
                time.sleep(seconds / pieces)
        else:
            info = {"method": self.command, "path": self.path, "headers": dict(self.headers.items())}
            self._answer(json.dumps(info).encode(), "application/json")

    def do_POST(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                body += self.rfile.read(size)
                self.rfile.readline()
        else:
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self._record()
        self._answer(body)


class Origin(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """A web server on 127.0.0.1 that keeps its connections: /file/N gives N known bytes,
    /slow/N/S N known bytes over S seconds, anything else describes the request as JSON,
    POST echoes the body. It records each request (method, path, headers and the port it
    came from) and counts the request bytes it reads."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, host="127.0.0.1"):
        super().__init__((host, port), _OriginHandler)
        self.lock = threading.Lock()
        self.requests = []
        self.bytes_in = 0
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def close(self):
        self.shutdown()
        self.server_close()


class _LoopbackServer:
    """A listener on `host`:`port` whose every connection is kept (and closed with it) and
    handed to `_serve` on a thread of its own."""

    def __init__(self, port, host="127.0.0.1", backlog=64):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(backlog)
        self.conns = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.conns.append(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        pass

    def close(self):
        for s in [self.listener] + self.conns:
            try:
                s.close()
            except OSError:
                pass


class HoldingServer(_LoopbackServer):
    """A far end on 127.0.0.1 that accepts connections and never says a word; with `echo` it
    sends back whatever it receives instead."""

    def __init__(self, port, echo=False, host="127.0.0.1"):
        self.echo = echo
        super().__init__(port, host)

    def _serve(self, conn):
        if not self.echo:
            return
        try:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                conn.sendall(data)
        except OSError:
            pass


def socks5_open(proxy_port, host, port, timeout=20):
    """A SOCKS5 CONNECT through the agent: (socket, reply code), the reply read whole. A host
    that is not an IPv4 address goes as a name."""
    s = socket.create_connection(("127.0.0.1", proxy_port), timeout=timeout)
    s.sendall(b"\x05\x01\x00")
    if recv_exactly(s, 2) != b"\x05\x00":
        raise AssertionError("no SOCKS5 greeting answer")
    try:
        address = b"\x01" + socket.inet_aton(host) if host.count(".") == 3 else None
    except OSError:
        address = None
    if address is None:
        name = host.encode("latin-1")
        address = b"\x03" + bytes([len(name)]) + name
    s.sendall(b"\x05\x01\x00" + address + port.to_bytes(2, "big"))
    reply = recv_exactly(s, 10)
    return s, (reply[1] if len(reply) >= 2 else None)


def recv_exactly(s, count):
    data = b""
    while len(data) < count:
        try:
            chunk = s.recv(count - len(data))
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def exchange(proxy_port, data, timeout=20):
    """Sends raw bytes to the proxy and reads its answer until it closes."""
    with socket.create_connection(("127.0.0.1", proxy_port), timeout=timeout) as s:
        s.sendall(data)
        answer = b""
        while True:
            try:
                chunk = s.recv(4096)
            except (ConnectionResetError, socket.timeout):
                break
            if not chunk:
                break
            answer += chunk
        return answer


def seconds_until_closed(s, timeout):
    """Reads and drops what comes until the peer closes: the seconds that took, or None."""
    start = time.time()
    s.settimeout(0.2)
    while time.time() - start < timeout:
        try:
            if not s.recv(65536):
                return time.time() - start
        except socket.timeout:
            continue
        except OSError:
            return time.time() - start
    return None


def curl(*args, timeout=60):
    """Native curl; returns (exit code, body bytes, the -w text on stderr)."""
    env = {"PATH": "/usr/bin:/bin"}
    command = ["/usr/bin/curl", "-sS", "--noproxy", "", "-o", "-", "--max-time", str(timeout)] + list(args)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=timeout + 10)
    return result.returncode, result.stdout, result.stderr.decode("latin-1")


def wait_port_closed(port, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
        except OSError:
            return True
        time.sleep(0.1)
    return False


def read_answer(f, method="GET"):
    """One answer from a buffered reader, read by its framing as a client reads it:
    (status, {lower-case name: value}, body); interim answers come one at a time too.
    None when the connection ends first."""
    line = f.readline()
    if not line:
        return None
    status = int(line.split()[1])
    headers = {}
    while True:
        field = f.readline()
        if field in (b"\r\n", b"\n", b""):
            break
        name, _, value = field.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    if status < 200 or status in (204, 304) or method == "HEAD":
        return status, headers, b""
    if headers.get("transfer-encoding", "").lower().endswith("chunked"):
        body = b""
        while True:
            size = int(f.readline().split(b";")[0], 16)
            if size == 0:
                while f.readline() not in (b"\r\n", b"\n", b""):
                    pass
                return status, headers, body
            body += f.read(size)
            f.readline()
    if "content-length" in headers:
        return status, headers, f.read(int(headers["content-length"]))
    return status, headers, f.read()


class KeptClient:
    """A browser's kept-alive connection to the proxy: requests go one after another (or
    together, pipelined) on the one socket, answers are read by their framing."""

    def __init__(self, proxy_port, timeout=20):
        self.sock = socket.create_connection(("127.0.0.1", proxy_port), timeout=timeout)
        self.file = self.sock.makefile("rb")

    def send(self, *requests):
        self.sock.sendall(b"".join(requests))

    def answer(self, method="GET"):
        """The final answer to the next request (interim ones skipped), or None."""
        while True:
            answer = read_answer(self.file, method)
            if answer is None or answer[0] >= 200:
                return answer

    def get(self, url, headers=b""):
        self.send(get_request(url, headers))
        return self.answer()

    def closed_within(self, seconds):
        """Whether the proxy ends the connection within `seconds` (what comes first is dropped)."""
        return seconds_until_closed(self.sock, seconds) is not None

    def close(self):
        self.file.close()
        self.sock.close()


def get_request(url, headers=b"", method=b"GET", version=b"HTTP/1.1"):
    authority = url.split("/")[2].encode()
    return b"%s %s %s\r\nHost: %s\r\n%s\r\n" % (method, url.encode(), version, authority, headers)


class RawOrigin(_LoopbackServer):
    """A web server on 127.0.0.1 that keeps its connections and answers each request with
    the bytes `answers` gives for its path (then closes, for an answer marked so), or a
    short JSON text of what it got. An answer may be a function of how many requests the
    connection carried before. It records every request: method, path, fields as a list of
    (name, value) in their order, the decoded body."""

    def __init__(self, port, answers=None):
        self.answers = answers or {}
        self.requests = []
        self.lock = threading.Lock()
        super().__init__(port)

    def _serve(self, conn):
        f = conn.makefile("rb")
        served = 0
        try:
            while True:
                line = f.readline()
                if not line:
                    return
                method, path, _ = line.decode("latin-1").split(" ", 2)
                fields = []
                while True:
                    field = f.readline()
                    if field in (b"\r\n", b""):
                        break
                    name, _, value = field.decode("latin-1").partition(":")
                    fields.append((name.strip(), value.strip()))
                named = {n.lower(): v for n, v in fields}
                body = b""
                if named.get("transfer-encoding", "").endswith("chunked"):
                    while True:
                        size = int(f.readline().split(b";")[0], 16)
                        if size == 0:
                            while f.readline() not in (b"\r\n", b""):
                                pass
                            break
                        body += f.read(size)
                        f.readline()
                elif "content-length" in named:
                    body = f.read(int(named["content-length"]))
                with self.lock:
                    self.requests.append({"method": method, "path": path, "fields": fields, "body": body})
                answer, close = self.answers.get(path, (None, False))
                if callable(answer):
                    answer, close = answer(served)
                served += 1
                if answer is None:
                    text = json.dumps({"path": path}).encode()
                    answer = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(text), text)
                conn.sendall(answer)
                if close or named.get("connection", "").lower() == "close":
                    return
        except (OSError, ValueError):
            pass
        finally:
            f.close()
            conn.close()

    def paths(self):
        with self.lock:
            return [r["path"] for r in self.requests]


def _master_key(password, size):
    key, block = b"", b""
    while len(key) < size:
        block = hashlib.md5(block + password.encode()).digest()
        key += block
    return key[:size]


class DrippingServer(_LoopbackServer):
    """Plays a Shadowsocks server (aes-128-gcm) whose answer comes slowly: to every
    connection that sends something it sends a small first chunk at once, then a chunk of
    `size` payload bytes a few bytes at a time over `seconds`, then holds the connection.
    What the client sent is not read. Returns the payloads it sends."""

    def __init__(self, port, password, size=16383, seconds=6.0):
        self.key = _master_key(password, 16)
        self.first = b"first"
        self.second = payload_bytes(size, seed=5)
        self.seconds = seconds
        super().__init__(port, backlog=16)

    def _seal(self, subkey, counter, data):
        nonce = counter.to_bytes(12, "little")
        cipher, tag = AES.new(subkey, AES.MODE_GCM, nonce=nonce).encrypt_and_digest(data)
        return cipher + tag

    def _chunk(self, subkey, counter, payload):
        return (self._seal(subkey, counter, len(payload).to_bytes(2, "big")) +
                self._seal(subkey, counter + 1, payload))

    def _serve(self, conn):
        try:
            if not conn.recv(65536):
                return  # the agent's check that the server is there
            salt = os.urandom(16)
            subkey = HKDF(self.key, 16, salt, SHA1, context=b"ss-subkey")
            conn.sendall(salt + self._chunk(subkey, 0, self.first))
            slow = self._chunk(subkey, 2, self.second)
            steps = 60
            for i in range(steps):
                conn.sendall(slow[i * len(slow) // steps:(i + 1) * len(slow) // steps])
                time.sleep(self.seconds / steps)
        except OSError:
            pass
