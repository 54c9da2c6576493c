#!/usr/bin/python3
"""The proxy agent against Debian's ss-local, side by side in one run.

Both clients tunnel to the same ss-server (chacha20-ietf-poly1305, loopback ACL) and reach
the same local servers:
  - bulk: a download through SOCKS5 with curl (median MB/s of the runs, the two clients in turn);
  - small requests: 1 KiB over a fresh SOCKS5 connection each (median ms of each round),
    beside the floor under Wine: winsock_floor.exe, the least a Windows program can do to
    carry them (blocking calls, straight to the origin, no server and no encryption);
  - memory: resident memory with 1,000 and 10,000 open idle tunnels (each has carried a
    few bytes both ways), against the same client idle. A tunnel takes two sockets in the
    client, in ss-server and (under Wine) in the wineserver, so a count beyond what the open
    file limit allows (about half of it) is lowered to that, and said so.
Everything stays on 127.0.0.1 (ports 18490-18496, and 18503-18506 for a second agent). Each
agent runs in a Wine prefix of its own (made on the first run), whose server is started
here with room for the sockets. By default both agents run, one after the other, each beside
ss-local: the win32 one (what ships: its 2 GB address space holds the idle tunnels) and the
win64 one; a machine whose kernel runs no 32-bit code runs the win64 one only, and says so.

    tools/bench/agent_throughput.py [--build build/win32 --build build/win64] [--size-mib 256]
                                    [--runs 5] [--rounds 3]
"""
import argparse
import http.server
import multiprocessing
import os
import resource
import selectors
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

# A range of its own, so the benchmark can run beside the tests. Each further agent takes its
# link, proxy and floor ports 10 above the one before.
ORIGIN, SS_SERVER, SS_LOCAL, LINK, AGENT, ECHO, FLOOR = 18490, 18491, 18492, 18493, 18494, 18495, 18496
CIPHER, PASSWORD = "chacha20-ietf-poly1305", "vexa-bench"
SMALL = 1024
IDLE_SECONDS = 300  # both clients keep idle tunnels this long, so none closes while counted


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


class EchoServer:
    """Echoes what it receives, on one thread for any number of connections."""

    def __init__(self, port):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(4096)
        self.listener.setblocking(False)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while True:
            for key, _ in self.selector.select():
                if key.fileobj is self.listener:
                    try:
                        while True:
                            conn, _ = self.listener.accept()
                            conn.setblocking(False)
                            self.selector.register(conn, selectors.EVENT_READ)
                    except BlockingIOError:
                        pass
                    continue
                try:
                    data = key.fileobj.recv(65536)
                except OSError:
                    data = b""
                if data:
                    try:
                        key.fileobj.send(data)
                    except OSError:
                        pass
                else:
                    self.selector.unregister(key.fileobj)
                    key.fileobj.close()


def serve_echo(port):
    EchoServer(port)
    threading.Event().wait()


def wait_listening(port, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on %d" % port)


def download(proxy_port):
    result = subprocess.run(["/usr/bin/curl", "-sS", "--max-time", "300", "--noproxy", "", "--socks5", "127.0.0.1:%d" % proxy_port,
                             "-o", "/dev/null", "-w", "%{speed_download}", "http://127.0.0.1:%d/big" % ORIGIN],
                            stdout=subprocess.PIPE, check=True, env={"PATH": "/usr/bin:/bin"})
    return float(result.stdout) / 1e6


def socks5_request(target_port):
    return b"\x05\x01\x00\x01\x7f\x00\x00\x01" + target_port.to_bytes(2, "big")


def small_request(proxy_port):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", proxy_port)) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(b"\x05\x01\x00")
        assert s.recv(2) == b"\x05\x00"
        s.sendall(socks5_request(ORIGIN))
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


def open_idle_tunnels(proxy_port, count, in_flight=200):
    """Opens `count` SOCKS5 tunnels to the echo server, each carrying a few bytes both ways,
    and leaves them open and idle. Returns the sockets."""
    selector = selectors.DefaultSelector()
    done, started = [], 0
    expected = {}  # socket -> (step, bytes awaited, buffer)

    def start_one():
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", proxy_port))
        except BlockingIOError:
            pass
        expected[s] = ["connecting", 0, b""]
        selector.register(s, selectors.EVENT_WRITE)

    deadline = time.time() + 300
    while len(done) < count:
        while started < count and len(expected) < in_flight:
            start_one()
            started += 1
        if time.time() > deadline:
            raise RuntimeError("only %d of %d tunnels opened" % (len(done), count))
        for key, _ in selector.select(timeout=1):
            s = key.fileobj
            state = expected[s]
            if state[0] == "connecting":
                error = s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                if error:
                    raise RuntimeError("connect failed: %d after %d tunnels" % (error, len(done)))
                s.send(b"\x05\x01\x00" + socks5_request(ECHO))
                state[:] = ["replies", 12, b""]
                selector.modify(s, selectors.EVENT_READ)
                continue
            data = s.recv(64)
            if not data:
                raise RuntimeError("a tunnel closed after %d tunnels" % len(done))
            state[2] += data
            if len(state[2]) < state[1]:
                continue
            if state[0] == "replies":
                if state[2][:2] != b"\x05\x00" or state[2][3] != 0:
                    raise RuntimeError("refused: %r" % state[2])
                s.send(b"ping")
                state[:] = ["echo", 4, b""]
            else:
                selector.unregister(s)
                del expected[s]
                done.append(s)
    selector.close()
    return done


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def processes_with(path, fragment):
    """Pids whose /proc file `path` (cmdline, environ) holds `fragment`."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/%s" % (name, path), "rb") as f:
                if fragment.encode() in f.read():
                    found.append(int(name))
        except OSError:
            pass
    return found


def agent_pid(folder):
    """The Wine process of the agent started from `folder`."""
    pids = processes_with("cmdline", os.path.basename(folder))
    if not pids:
        raise RuntimeError("no agent process")
    return max(pids, key=rss_kib)


def wineserver_pid(prefix):
    pids = [pid for pid in processes_with("environ", "WINEPREFIX=" + prefix)
            if b"wineserver" in open("/proc/%d/cmdline" % pid, "rb").read()]
    if not pids:
        raise RuntimeError("no wineserver for " + prefix)
    return pids[0]


def memory(proxy_port, pids, counts):
    """Resident memory (MiB) of each of `pids`: idle, then with each count of idle tunnels."""
    def now():
        return [rss_kib(pid) / 1024 for pid in pids]
    time.sleep(1)
    figures = [now()]
    for count in counts:
        tunnels = open_idle_tunnels(proxy_port, count)
        time.sleep(2)
        figures.append(now())
        for s in tunnels:
            s.close()
        time.sleep(3)  # let the client close its side
    return [[row[i] for row in figures] for i in range(len(pids))]


def print_memory(name, figures):
    print("  %-10s %s   growth %s" % (name, "  ".join("%7.1f" % f for f in figures),
                                      "  ".join("%+.1f" % (f - figures[0]) for f in figures[1:])))


def bench_prefix(build):
    return os.path.join(build, "bench-wineprefix")


def bench_agent(build, offset, args, counts, ss_local, quiet):
    """One agent beside ss-local: bulk, small requests and memory with idle tunnels. Its
    link, proxy and floor ports are the base ones plus `offset`."""
    print("the %s agent (%s):" % (os.path.basename(build), build))
    # A server of its own, started with the room for sockets set above.
    prefix = bench_prefix(build)
    link_port, agent_port, floor_port = LINK + offset, AGENT + offset, FLOOR + offset
    subprocess.run([os.path.join(ROOT, "scripts", "wine-server"), "start", "--prefix", prefix], check=True)
    config = argparse.Namespace(agent=os.path.join(build, "agent", "vpnagent.exe"),
                                wine_run=os.path.join(ROOT, "scripts", "wine-run"), prefix=prefix)
    with open(os.path.join(ROOT, "resources", "vpnagent.conf"), encoding="utf-8") as f:
        template = f.read().replace("[General]", "[General]\nmax-connections = %d\nidle-timeout = %d"
                                    % (max(counts + [0]) + 1000, IDLE_SECONDS))
    link = h.LinkServer(link_port)
    agent = h.AgentProcess(config, link_port, template)
    try:
        link.accept()
        link.send_server("127.0.0.1", SS_SERVER, CIPHER, PASSWORD, agent_port, rule_mode=False)
        if not link.wait_status("running"):
            raise RuntimeError("the agent did not report running:\n" + agent.log_text())
        agent_process = agent_pid(agent.folder)
        server_process = wineserver_pid(os.path.realpath(prefix))

        print("download of %d MiB through SOCKS5, median of %d runs (MB/s):" % (args.size_mib, args.runs))
        reference, ours = [], []
        for _ in range(args.runs):
            reference.append(download(SS_LOCAL))
            ours.append(download(agent_port))
        print("  ss-local  %8.1f   %s" % (statistics.median(reference), " ".join("%.1f" % s for s in reference)))
        print("  vpnagent  %8.1f   %s" % (statistics.median(ours), " ".join("%.1f" % s for s in ours)))
        print("  ratio     %8.2f   (goal at least 1.0)" % (statistics.median(ours) / statistics.median(reference)))

        print("small requests (%d bytes, a new SOCKS5 connection each): median of %d, %d rounds (ms):"
              % (SMALL, args.requests, args.rounds))
        floor_process = subprocess.Popen(
            [config.wine_run, "--prefix", prefix, os.path.join(build, "winsock_floor.exe"), str(floor_port), str(ORIGIN)],
            **quiet)
        try:
            wait_listening(floor_port)
            reference, ours, floor = [], [], []
            for _ in range(args.rounds):
                reference.append(latency(SS_LOCAL, args.requests))
                ours.append(latency(agent_port, args.requests))
                floor.append(latency(floor_port, args.requests))
        finally:
            floor_process.kill()
            floor_process.wait(10)
        print("  ss-local  %8.2f   %s" % (statistics.median(reference), " ".join("%.2f" % s for s in reference)))
        print("  vpnagent  %8.2f   %s" % (statistics.median(ours), " ".join("%.2f" % s for s in ours)))
        print("  floor     %8.2f   %s   (winsock_floor.exe under the same Wine)"
              % (statistics.median(floor), " ".join("%.2f" % s for s in floor)))
        print("  difference %7.2f   (goal within 0.3)" % (statistics.median(ours) - statistics.median(reference)))
        print("  floor - ss-local %.2f   (what any Windows program pays here beyond ss-local)"
              % (statistics.median(floor) - statistics.median(reference)))

        if counts:
            print("resident memory with open idle tunnels (MiB): idle, %s"
                  % ", ".join("%d tunnels" % c for c in counts))
            print_memory("ss-local", memory(SS_LOCAL, [ss_local.pid], counts)[0])
            ours, server = memory(agent_port, [agent_process, server_process], counts)
            print_memory("vpnagent", ours)
            print_memory("wineserver", server)
            print("  (goal: vpnagent under 100 MiB more than idle at 10,000; the wineserver holds what"
                  " the system would)")
    finally:
        link.close()
        agent.wait_exit(10)
        agent.close()
        subprocess.run([os.path.join(ROOT, "scripts", "wine-server"), "stop", "--prefix", prefix])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", action="append", help="a build tree whose agent runs (again for more)")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5, help="downloads per client")
    parser.add_argument("--requests", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=3, help="rounds of small requests per client")
    parser.add_argument("--idle", default="1000,10000", help="idle tunnel counts, comma-separated")
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.build or []]
    if not builds:
        builds = [os.path.join(ROOT, "build", "win32"), os.path.join(ROOT, "build", "win64")]
        if subprocess.run([os.path.join(ROOT, "scripts", "runs-win32")]).returncode != 0:
            print("note: this machine runs no 32-bit code: only the win64 agent runs")
            builds = builds[1:]
    counts = [int(x) for x in args.idle.split(",") if x]
    files = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
    most = (files - 500) // 2
    if any(count > most for count in counts):
        print("note: at most %d open files per process here, so at most %d tunnels are measured" % (files, most))
        counts = sorted(set(min(count, most) for count in counts))

    work = tempfile.mkdtemp(prefix="agent-bench-")
    processes = []
    echo = None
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
        # Its own process: its sockets do not count against this one's descriptors.
        echo = multiprocessing.Process(target=serve_echo, args=(ECHO,), daemon=True)
        echo.start()

        acl = os.path.join(ROOT, "tests", "agent", "ss-loopback.acl")
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(subprocess.Popen(["/usr/bin/ss-server", "-s", "127.0.0.1", "-p", str(SS_SERVER),
                                           "-k", PASSWORD, "-m", CIPHER, "--acl", acl, "-d", "127.0.0.1",
                                           "-t", str(IDLE_SECONDS), "-n", str(files)], **quiet))
        ss_local = subprocess.Popen(["/usr/bin/ss-local", "-s", "127.0.0.1", "-p", str(SS_SERVER),
                                     "-b", "127.0.0.1", "-l", str(SS_LOCAL), "-k", PASSWORD, "-m", CIPHER,
                                     "-t", str(IDLE_SECONDS), "-n", str(files)], **quiet)
        processes.append(ss_local)
        wait_listening(SS_SERVER)
        wait_listening(SS_LOCAL)
        if any(p.poll() is not None for p in processes):
            raise RuntimeError("ss-server or ss-local ended at once: are ports %d-%d taken?" % (ORIGIN, ECHO))

        for index, build in enumerate(builds):
            bench_agent(build, 10 * index, args, counts, ss_local, quiet)
        origin.shutdown()
    finally:
        for process in processes:
            process.terminate()
            process.wait(10)
        if echo and echo.is_alive():
            echo.terminate()
        for build in builds:
            subprocess.run([os.path.join(ROOT, "scripts", "wine-server"), "stop", "--prefix", bench_prefix(build)])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
