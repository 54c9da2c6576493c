#!/usr/bin/python3
"""Throughput and small-request latency of the proxy agent against Debian's ss-local.

Both clients tunnel to the same ss-server (chacha20-ietf-poly1305, loopback ACL) and fetch
from the same local HTTP server: a 256 MiB download through SOCKS5 with curl, then 200 small
requests over fresh SOCKS5 connections. Everything stays on 127.0.0.1 (ports 18490-18494).

    tools/bench/agent_throughput.py --build build/agent-win64 [--size-mib 256] [--runs 3]
"""
import argparse
import http.server
import os
import shutil
import socket
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "agent"))
import agent_harness as h  # noqa: E402

# A range of its own, so the benchmark can run beside the tests.
ORIGIN, SS_SERVER, SS_LOCAL, LINK, AGENT = 18490, 18491, 18492, 18493, 18494
CIPHER, PASSWORD = "chacha20-ietf-poly1305", "vexa-bench"
SMALL = 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.server.big if self.path == "/big" else self.server.small
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        with open(path, "rb") as f:
            self.wfile.flush()
            self.connection.sendfile(f)


class Origin(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def wait_listening(port, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on %d" % port)


def download(proxy_port, runs):
    speeds = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/curl", "-sS", "--noproxy", "", "--socks5", "127.0.0.1:%d" % proxy_port,
                                 "-o", "/dev/null", "-w", "%{speed_download} %{size_download}",
                                 "http://127.0.0.1:%d/big" % ORIGIN], stdout=subprocess.PIPE, check=True,
                                env={"PATH": "/usr/bin:/bin"})
        speed, size = result.stdout.split()
        speeds.append(float(speed) / 1e6)
    return max(speeds), speeds


def small_request(proxy_port):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", proxy_port)) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(b"\x05\x01\x00")
        assert s.recv(2) == b"\x05\x00"
        s.sendall(b"\x05\x01\x00\x01\x7f\x00\x00\x01" + ORIGIN.to_bytes(2, "big"))
        reply = b""
        while len(reply) < 10:
            reply += s.recv(10 - len(reply))
        assert reply[1] == 0, reply
        s.sendall(b"GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    assert data.endswith(b"\x00" * 16) and len(data) > SMALL, data[:100]
    return (time.perf_counter() - start) * 1000


def latency(proxy_port, count):
    for _ in range(10):
        small_request(proxy_port)  # warm up
    return statistics.median(small_request(proxy_port) for _ in range(count))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win64"))
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--requests", type=int, default=200)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    work = tempfile.mkdtemp(prefix="agent-bench-")
    processes = []
    try:
        big, small = os.path.join(work, "big"), os.path.join(work, "small")
        block = os.urandom(1 << 20)
        with open(big, "wb") as f:
            for _ in range(args.size_mib):
                f.write(block)
        with open(small, "wb") as f:
            f.write(b"\x00" * SMALL)
        origin = Origin(("127.0.0.1", ORIGIN), Handler)
        origin.big, origin.small = big, small
        threading.Thread(target=origin.serve_forever, daemon=True).start()

        acl = os.path.join(ROOT, "tests", "agent", "ss-loopback.acl")
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(subprocess.Popen(["/usr/bin/ss-server", "-s", "127.0.0.1", "-p", str(SS_SERVER),
                                           "-k", PASSWORD, "-m", CIPHER, "--acl", acl, "-d", "127.0.0.1"], **quiet))
        processes.append(subprocess.Popen(["/usr/bin/ss-local", "-s", "127.0.0.1", "-p", str(SS_SERVER),
                                           "-b", "127.0.0.1", "-l", str(SS_LOCAL), "-k", PASSWORD, "-m", CIPHER],
                                          **quiet))
        wait_listening(SS_SERVER)
        wait_listening(SS_LOCAL)

        prefix = os.path.join(build, "wineprefix")
        subprocess.run([os.path.join(ROOT, "scripts", "wine-server"), "start", "--prefix", prefix], check=True)
        config = argparse.Namespace(agent=os.path.join(build, "agent", "vpnagent.exe"),
                                    wine_run=os.path.join(ROOT, "scripts", "wine-run"), prefix=prefix)
        with open(os.path.join(ROOT, "resources", "vpnagent.conf"), encoding="utf-8") as f:
            template = f.read()
        link = h.LinkServer(LINK)
        agent = h.AgentProcess(config, LINK, template)
        try:
            link.accept()
            link.send_server("127.0.0.1", SS_SERVER, CIPHER, PASSWORD, AGENT, rule_mode=False)
            if not link.wait_status("running"):
                raise RuntimeError("the agent did not report running:\n" + agent.log_text())

            print("download of %d MiB through SOCKS5, best of %d (MB/s):" % (args.size_mib, args.runs))
            reference, all_reference = download(SS_LOCAL, args.runs)
            ours, all_ours = download(AGENT, args.runs)
            print("  ss-local  %8.1f   %s" % (reference, " ".join("%.1f" % s for s in all_reference)))
            print("  vpnagent  %8.1f   %s" % (ours, " ".join("%.1f" % s for s in all_ours)))
            print("  ratio     %8.2f   (goal 0.80)" % (ours / reference))
            print("median of %d small requests (%d bytes, new connection each) (ms):" % (args.requests, SMALL))
            reference_ms = latency(SS_LOCAL, args.requests)
            ours_ms = latency(AGENT, args.requests)
            print("  ss-local  %8.2f" % reference_ms)
            print("  vpnagent  %8.2f" % ours_ms)
            print("  difference %7.2f   (goal within 1 ms)" % (ours_ms - reference_ms))
        finally:
            link.close()
            agent.wait_exit(10)
            agent.close()
        origin.shutdown()
    finally:
        for process in processes:
            process.terminate()
            process.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
