#!/usr/bin/python3
"""The agent with real peers: our link server plays the client, ss-server is the far end,
native curl is the browser, a local HTTP server is the web. Run one case per CTest entry:

    test_agent.py --agent vpnagent.exe --wine-run W --prefix P --template T --ss-dir D AgentTest.test_x
"""
import argparse
import concurrent.futures
import json
import os
import re
import selectors
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import agent_harness as h  # noqa: E402

CONFIG = None
PASSWORD = "vexa-agent-test"
SERVERS = {  # cipher -> (port, fixture name)
    "chacha20-ietf-poly1305": (18301, "ss-chacha20"),
    "aes-256-gcm": (18302, "ss-aes256"),
    "aes-128-gcm": (18303, "ss-aes128"),
}
# Each case has its own ports, so cases can run side by side.
CASE_PORTS = {
    "test_http_proxy_through_server": 18310,
    "test_connect_and_socks5_through_server": 18320,
    "test_rule_mode_direct_and_global_mode": 18330,
    "test_profile_rules_and_skip_proxy": 18340,
    "test_wrong_password_and_forged_server": 18350,
    "test_bad_link_input": 18360,
    "test_bad_proxy_requests": 18370,
    "test_stop_pack_and_link_close": 18380,
    "test_own_port_refused": 18390,
    "test_connection_cap": 18400,
    "test_stalled_handshakes": 18410,
    "test_far_end_deadlines": 18420,
    "test_idle_timeout": 18430,
    "test_mode_and_server_changes_reach_open_connections": 18440,
    "test_pipelined_requests_to_two_hosts": 18450,
    "test_framing_is_decided_once": 18460,
    "test_connection_close": 18470,
    "test_slow_server_chunk_is_not_idle": 18480,
}


def server_log(cipher):
    path = os.path.join(CONFIG.ss_dir, SERVERS[cipher][1] + ".log")
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def server_connects(cipher, target):
    return len(re.findall(r"connect to %s\b" % re.escape(target), server_log(cipher)))


class AgentTest(unittest.TestCase):
    cipher = "chacha20-ietf-poly1305"

    def setUp(self):
        base = CASE_PORTS[self._testMethodName]
        self.link_port, self.proxy_port, self.origin_port, self.aux_port = base, base + 1, base + 2, base + 3
        with open(CONFIG.template, encoding="utf-8") as f:
            self.template = f.read()
        self.origin = h.Origin(self.origin_port)
        self.addCleanup(self.origin.close)
        self.link = None
        self.agent = None

    def start_agent(self, profile=None):
        self.link = h.LinkServer(self.link_port)
        self.addCleanup(self.link.close)
        self.agent = h.AgentProcess(CONFIG, self.link_port, profile or self.template)
        self.addCleanup(self.agent.close)
        self.link.accept()

    def serve(self, cipher=None, rule_mode=False, password=PASSWORD, port=None, expect_running=True):
        cipher = cipher or self.cipher
        self.link.send_server("127.0.0.1", port or SERVERS[cipher][0], cipher, password, self.proxy_port, rule_mode)
        if expect_running:
            report = self.link.wait_status("running")
            self.assertIsNotNone(report, "no running status; agent log:\n" + self.agent.log_text())
            self.assertEqual(report["PacMode"], "1" if rule_mode else "0")

    @property
    def proxy(self):
        return "127.0.0.1:%d" % self.proxy_port

    def origin_url(self, path, host="127.0.0.1"):
        return "http://%s:%d%s" % (host, self.origin_port, path)

    def wait_traffic(self, sent, received, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.link.traffic_totals() == (sent, received):
                return
            time.sleep(0.2)
        self.assertEqual(self.link.traffic_totals(), (sent, received))

    # -- through the server ---------------------------------------------------------------

    def test_http_proxy_through_server(self):
        self.start_agent()
        self.serve(rule_mode=False)
        before = server_connects(self.cipher, "127.0.0.1:%d" % self.origin_port)
        fetched = 0
        # A large download, then two requests on one kept-alive connection, then a POST.
        code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{size_header} %{size_download}",
                                  self.origin_url("/file/3000000"), timeout=60)
        self.assertEqual(code, 0, info)
        self.assertEqual(body, h.payload_bytes(3000000))
        fetched += sum(int(x) for x in info.split()[-2:])
        code, body, info = h.curl("-x", "http://" + self.proxy, "-A", "VexaTest/1.0", "-H", "Proxy-Connection: keep-alive",
                                  "-w", "%{stderr}%{size_header} %{size_download} %{num_connects}\\n",
                                  self.origin_url("/echo?a=1"), "-o", "/dev/null", self.origin_url("/file/1000"))
        self.assertEqual(code, 0, info)
        lines = [l.split() for l in info.strip().splitlines()]
        self.assertEqual([l[2] for l in lines], ["1", "0"], "the second request reuses the connection")
        fetched += sum(int(l[0]) + int(l[1]) for l in lines)
        echoed = json.loads(body)
        self.assertEqual(echoed["path"], "/echo?a=1", "absolute form rewritten to origin form")
        self.assertNotIn("Proxy-Connection", echoed["headers"])
        self.assertEqual(echoed["headers"]["Host"], "127.0.0.1:%d" % self.origin_port)
        upload = h.payload_bytes(200000, seed=3)
        code, body, info = self._post(upload)
        self.assertEqual(code, 0, info)
        self.assertEqual(body, upload)
        fetched += sum(int(x) for x in info.split()[-2:])
        # Traffic reports add up to what crossed the tunnel in each direction.
        self.wait_traffic(self.origin.bytes_in, fetched)
        self.assertGreaterEqual(server_connects(self.cipher, "127.0.0.1:%d" % self.origin_port), before + 3)
        # One record per forwarded request, with the client's method, URL and agent.
        deadline = time.time() + 5
        while len(self.link.url_records()) < 4 and time.time() < deadline:
            time.sleep(0.2)
        records = self.link.url_records()
        self.assertEqual([r["Method"] for r in records], ["GET", "GET", "GET", "POST"])
        self.assertEqual(records[1], {"Method": "GET", "Host": "127.0.0.1:%d" % self.origin_port,
                                      "Url": self.origin_url("/echo?a=1"), "Protocal": "HTTP/1.1",
                                      "Agent": "VexaTest/1.0"})
        for raw in self.link.raw:
            if '"Records"' in raw:
                self.assertTrue(raw.startswith('{"Packtype":"1"'), raw)

    def _post(self, upload):
        result = subprocess.run(["/usr/bin/curl", "-sS", "--noproxy", "", "-x", "http://" + self.proxy,
                                 "--data-binary", "@-", "-H", "Content-Type: application/octet-stream",
                                 "-w", "%{size_header} %{size_download}", "-o", "/tmp/vpnagent-post-%d" % self.proxy_port,
                                 self.origin_url("/post")], input=upload, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin"}, timeout=60)
        path = "/tmp/vpnagent-post-%d" % self.proxy_port
        with open(path, "rb") as f:
            body = f.read()
        os.remove(path)
        return result.returncode, body, result.stdout.decode()

    def test_connect_and_socks5_through_server(self):
        self.cipher = "aes-256-gcm"
        self.start_agent()
        self.serve(rule_mode=False)
        expected = h.payload_bytes(1500000)
        before = server_connects(self.cipher, "127.0.0.1:%d" % self.origin_port)
        before_localhost = server_connects(self.cipher, "localhost:%d" % self.origin_port)
        for args in (["-p", "-x", "http://" + self.proxy],                # CONNECT
                     ["--socks5", self.proxy],                            # SOCKS5, IPv4 address
                     ["--socks5-hostname", self.proxy]):                  # SOCKS5, the name as given
            host = "localhost" if args[0] == "--socks5-hostname" else "127.0.0.1"
            code, body, info = h.curl(*args, self.origin_url("/file/1500000", host), timeout=60)
            self.assertEqual(code, 0, "%s: %s" % (args, info))
            self.assertEqual(body, expected, args)
        self.assertEqual(server_connects(self.cipher, "127.0.0.1:%d" % self.origin_port), before + 2)
        self.assertEqual(server_connects(self.cipher, "localhost:%d" % self.origin_port), before_localhost + 1)
        # Bytes that came with the CONNECT are passed on, not lost.
        with socket.create_connection(("127.0.0.1", self.proxy_port), timeout=20) as s:
            s.sendall(("CONNECT 127.0.0.1:%d HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /file/5000 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
                       % self.origin_port).encode())
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        self.assertTrue(data.startswith(b"HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.0 200")
                        or data.startswith(b"HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200"), data[:120])
        self.assertTrue(data.endswith(h.payload_bytes(5000)))

    # -- routing ----------------------------------------------------------------------------

    def test_rule_mode_direct_and_global_mode(self):
        self.start_agent()
        self.serve(rule_mode=True)
        target = "127.0.0.1:%d" % self.origin_port
        before = server_connects(self.cipher, target)
        # The template sends loopback direct in rule-based mode: the server never sees it.
        code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/4000"))
        self.assertEqual((code, body), (0, h.payload_bytes(4000)), info)
        time.sleep(1.5)
        self.assertEqual(server_connects(self.cipher, target), before)
        self.assertEqual(self.link.traffic_totals(), (0, 0), "direct traffic is not the account's")
        # The mode pack switches to global mode: the same fetch goes through the server.
        self.link.send("2", "0")
        deadline = time.time() + 10
        while server_connects(self.cipher, target) == before and time.time() < deadline:
            code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/4000"))
            self.assertEqual((code, body), (0, h.payload_bytes(4000)), info)
            time.sleep(0.3)
        self.assertGreater(server_connects(self.cipher, target), before)
        # Through the server the traffic is the account's (its report may be in already).
        deadline = time.time() + 5
        while self.link.traffic_totals() == (0, 0) and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotEqual(self.link.traffic_totals(), (0, 0))
        # Back to rule-based mode.
        self.link.send("2", "1")
        time.sleep(0.5)
        count = server_connects(self.cipher, target)
        code, body, info = h.curl("--socks5", self.proxy, self.origin_url("/file/4000"))
        self.assertEqual((code, body), (0, h.payload_bytes(4000)), info)
        time.sleep(0.5)
        self.assertEqual(server_connects(self.cipher, target), count)

    def test_profile_rules_and_skip_proxy(self):
        profile = ("[General]\r\nlocalport = 49152\r\nskip-proxy = *.skip.invalid, localhost\r\n"
                   "[Rule]\r\nDOMAIN-KEYWORD,blocked,REJECT\r\nDOMAIN-SUFFIX,invalid,DIRECT\r\n"
                   "USER-AGENT,Foo*,DIRECT\r\nIP-CIDR,127.0.0.0/8,Proxy,no-resolve\r\nFINAL,DIRECT\r\n"
                   "[Host]\r\nfoo = 1.2.3.4\r\n")
        self.start_agent(profile)
        self.serve(rule_mode=True)
        target = "127.0.0.1:%d" % self.origin_port
        before = server_connects(self.cipher, target)
        before_localhost = server_connects(self.cipher, "localhost:%d" % self.origin_port)
        # IP-CIDR with a proxy policy: through the server.
        code, body, _ = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)))
        self.assertEqual(server_connects(self.cipher, target), before + 1)
        # REJECT: refused without any lookup of the name.
        code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{http_code}", "http://www.blocked.invalid/")
        self.assertIn("403", info)
        # skip-proxy wins over the rules, in both modes: localhost goes direct.
        for mode in ("1", "0"):
            self.link.send("2", mode)
            time.sleep(0.5)
            code, body, _ = h.curl("--socks5-hostname", self.proxy, self.origin_url("/file/100", "localhost"))
            self.assertEqual((code, body), (0, h.payload_bytes(100)))
        self.assertEqual(server_connects(self.cipher, "localhost:%d" % self.origin_port), before_localhost)
        log = self.agent.log_text()
        self.assertIn("rule type USER-AGENT ignored", log)
        self.assertIn("section [host] ignored", log)

    # -- failures ---------------------------------------------------------------------------

    def test_wrong_password_and_forged_server(self):
        self.cipher = "aes-128-gcm"
        self.start_agent()
        self.serve(rule_mode=False, password="not-the-password")
        # The server gives no sign (it never answers a client it cannot authenticate): after
        # the far-end deadline the client has its answer, and the agent is still there for
        # the next server.
        started = time.time()
        code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{http_code}",
                                  self.origin_url("/file/100"), timeout=30)
        self.assertIn("504", info)
        self.assertLess(time.time() - started, 15)
        started = time.time()
        code, body, info = h.curl("--socks5", self.proxy, self.origin_url("/file/100"), timeout=30)
        self.assertNotEqual(code, 0)
        self.assertLess(time.time() - started, 15, "a SOCKS5 client waits for a server that never answers")
        # A server that answers with bytes that do not authenticate.
        fake = socket.socket()
        fake.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        fake.bind(("127.0.0.1", self.aux_port))
        fake.listen(8)
        self.addCleanup(fake.close)

        def forge():
            while True:
                try:
                    conn, _ = fake.accept()
                except OSError:
                    return
                conn.recv(65536)
                conn.sendall(os.urandom(16) + b"\x00" * 200)
                time.sleep(0.5)
                conn.close()
        threading.Thread(target=forge, daemon=True).start()
        self.serve(rule_mode=False, port=self.aux_port)
        code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{http_code}", self.origin_url("/file/100"),
                                  timeout=30)
        self.assertIn("502", info)
        self.assertIn("failed authentication", self.agent.log_text())
        # The agent still serves: the right password works.
        self.serve(rule_mode=False)
        code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)), info)

    def test_bad_link_input(self):
        self.start_agent()
        bad = [
            h.frame(b"this is not json"),
            h.frame(b'{"Flag":"xvorpipepack","Packtype":"7","Packcontent":"1"}'),
            h.frame(h.pack("1", "%%%not-base64%%%")),
            h.frame(h.pack("1", h.encode_server_line("127.0.0.1 18301 chacha20-ietf-poly1305 pw 18361"))),
            h.frame(h.pack("1", h.encode_server_line("127.0.0.1 18301 rc4-md5 pw %d 1" % self.proxy_port))),
            h.frame(h.pack("1", "QUJDREVGR0g=")),  # whole Base64 that is no DES text
        ]
        for data in bad:
            self.link.send_raw(data)
        # Unreachable server: nothing listens on the aux port.
        self.serve(port=self.aux_port, expect_running=False)
        self.serve(rule_mode=False)
        log = self.agent.log_text()
        self.assertEqual(len([r for r in self.link.reports if r.get("Status") == "running"]), 1)
        for expected in ("link frame is not a pack", "pack type 7 ignored", "server line is not Base64",
                         "server line has 5 fields", "unknown cipher rc4-md5", "does not decipher",
                         "cannot connect to 127.0.0.1:%d" % self.aux_port):
            self.assertIn(expected, log)
        self.assertNotIn("pw", log.replace("pack", ""))
        code, body, _ = h.curl("--socks5", self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)))
        # A length over the limit (or below 1) cannot be trusted: the link closes and the
        # agent ends.
        self.link.send_raw(struct.pack("<i", 2 * 1024 * 1024) + b"x" * 4096)
        self.assertIsNotNone(self.agent.wait_exit(20), "agent still running after a broken frame")
        self.assertIn("link frame with a length below 1 or over 1 MiB, link closed", self.agent.log_text())

    def test_bad_proxy_requests(self):
        self.start_agent()
        self.serve(rule_mode=False)

        def exchange(data):
            return h.exchange(self.proxy_port, data)

        self.assertTrue(exchange(b"NONSENSE\r\n\r\n").startswith(b"HTTP/1.1 400"))
        self.assertTrue(exchange(b"GET / HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 400"))
        self.assertTrue(exchange(b"GET ftp://127.0.0.1/ HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 400"))
        self.assertTrue(exchange(b"CONNECT 127.0.0.1 HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 400"))
        self.assertTrue(exchange(b"POST http://127.0.0.1:%d/ HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"
                                 % self.origin_port).startswith(b"HTTP/1.1 400"))
        self.assertTrue(exchange(b"GET http://127.0.0.1/ HTTP/1.1\r\nX: " + b"a" * 70000).startswith(b"HTTP/1.1 431"))
        self.assertEqual(exchange(b"\x16\x03\x01\x00\x05hello"), b"")             # TLS without CONNECT
        self.assertEqual(exchange(b"\x04\x01\x00\x50\x7f\x00\x00\x01\x00"), b"")  # SOCKS4
        # SOCKS5: BIND is not supported; an unknown address type is refused.
        self.assertEqual(exchange(b"\x05\x01\x00\x05\x02\x00\x01\x7f\x00\x00\x01\x00\x50"),
                         b"\x05\x00\x05\x07\x00\x01" + b"\x00" * 6)
        self.assertEqual(exchange(b"\x05\x01\x00\x05\x01\x00\x09\x7f\x00\x00\x01\x00\x50"),
                         b"\x05\x00\x05\x08\x00\x01" + b"\x00" * 6)
        self.assertEqual(exchange(b"\x05\x01\x02"), b"\x05\xff")                  # no acceptable method
        # Hosts with a control byte, which would be cut short or read otherwise further on.
        for head in (b"GET http://127.0.0.1\x00.evil.test:%d/ HTTP/1.1\r\n\r\n" % self.origin_port,
                     b"GET http://a\x01b/ HTTP/1.1\r\n\r\n",
                     b"CONNECT a\x7fb:443 HTTP/1.1\r\n\r\n",
                     b"GET / HTTP/1.1\r\nHost: 127.0.0.1\x00x\r\n\r\n"):
            self.assertTrue(exchange(head).startswith(b"HTTP/1.1 400"), head)
        self.assertEqual(exchange(b"\x05\x01\x00\x05\x01\x00\x03\x0b127.0.0.1\x00x\x00\x50"),
                         b"\x05\x00\x05\x01\x00\x01" + b"\x00" * 6)
        log = self.agent.log_text()
        self.assertIn("refused a connection that speaks neither HTTP nor SOCKS5", log)
        self.assertIn("refused SOCKS5 command 2", log)
        # Everything else is still served.
        code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)), info)

    def test_stop_pack_and_link_close(self):
        self.start_agent()
        self.serve(rule_mode=True)
        self.link.send("0", "1")
        self.assertIsNotNone(self.link.wait_status("stopping"))
        self.assertTrue(h.wait_port_closed(self.proxy_port), "the proxy port stays open after a stop")
        # A new server after the stop is served again.
        self.serve(rule_mode=False)
        code, body, _ = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)))
        # Closing the link ends the agent and its port.
        self.link.close()
        self.assertIsNotNone(self.agent.wait_exit(20), "agent still running after the link closed")
        self.assertTrue(h.wait_port_closed(self.proxy_port))


    # -- hostile and heavy clients -------------------------------------------------------------

    def test_own_port_refused(self):
        # A request for the agent's own port is refused without connecting, in both modes:
        # served, it would connect the agent to itself again and again.
        self.start_agent()
        self.serve(rule_mode=True)
        own = self.proxy_port
        before = len(re.findall(r"connect to \S+:%d\b" % own, server_log(self.cipher)))
        names = ["127.0.0.1", "localhost", "LocalHost.", "127.0.0.2", "[::1]", "127.1", "0x7f000001",
                 socket.gethostname()]
        # A name this machine's hosts file leads to loopback: refused once it is resolved.
        with open("/etc/hosts") as f:
            for line in f:
                fields = line.split("#")[0].split()
                if len(fields) > 1 and fields[0].startswith("127."):
                    names += [n for n in fields[1:] if n not in names and "localhost" not in n.lower()][:1]
        for mode in ("1", "0"):
            self.link.send("2", mode)
            time.sleep(0.5)
            for name in names:
                code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{http_code}",
                                          "http://%s:%d/x" % (name, own), timeout=15)
                self.assertTrue(info.endswith("508"), "%s in mode %s: %s" % (name, mode, info))
            for data in (b"CONNECT 127.0.0.1:%d HTTP/1.1\r\n\r\n" % own,
                         b"GET /x HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % own):
                self.assertTrue(h.exchange(own, data).startswith(b"HTTP/1.1 508"), data)
            for name in ("127.0.0.1", "localhost", "127.1"):
                s, reply = h.socks5_open(own, name, own)
                s.close()
                self.assertEqual(reply, 2, "SOCKS5 %s in mode %s" % (name, mode))
        self.assertEqual(len(re.findall(r"connect to \S+:%d\b" % own, server_log(self.cipher))), before,
                         "the server was asked for the agent's own port")
        self.assertIn("refused a request for the agent's own port", self.agent.log_text())
        code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/100"))
        self.assertEqual((code, body), (0, h.payload_bytes(100)), info)

    def test_connection_cap(self):
        # At the cap a new client is served all the same: the connection quiet longest makes
        # room, so connections held idle or fed a byte now and then cannot keep it out.
        cap = 40
        echo = h.HoldingServer(self.aux_port, echo=True)
        self.addCleanup(echo.close)
        self.start_agent(self.template.replace("[General]", "[General]\nmax-connections = %d" % cap))
        self.serve(rule_mode=False)

        def tunnel():
            s, reply = h.socks5_open(self.proxy_port, "127.0.0.1", self.aux_port, timeout=10)
            self.assertEqual(reply, 0)
            s.sendall(b"x")
            self.assertEqual(h.recv_exactly(s, 1), b"x")
            return s
        idle = []
        for _ in range(cap // 2):
            idle.append(tunnel())
            time.sleep(0.05)  # each quiet a little longer than the next
        dripping = [tunnel() for _ in range(cap - len(idle))]
        self.addCleanup(lambda: [s.close() for s in idle + dripping])
        stop = threading.Event()
        lost = []

        def drip():
            while not stop.is_set():
                for s in dripping:
                    try:
                        s.sendall(b"d")
                        if h.recv_exactly(s, 1) != b"d":
                            lost.append(s)
                    except OSError:
                        lost.append(s)
                time.sleep(0.5)
        dripper = threading.Thread(target=drip)
        dripper.start()
        self.addCleanup(lambda: (stop.set(), dripper.join(10)))
        time.sleep(1.5)  # every dripping one has spoken since the idle ones last did

        # Three newcomers over the cap, each served at once; the quietest idle ones go, oldest first.
        newcomers = []
        for i in range(3):
            started = time.time()
            newcomers.append(tunnel())
            self.assertLess(time.time() - started, 2, "a new client waited at the cap")
            self.assertIsNotNone(h.seconds_until_closed(idle[i], 3), "the quietest connection stayed")
        self.addCleanup(lambda: [s.close() for s in newcomers])
        code, body, info = h.curl("--socks5", self.proxy, self.origin_url("/file/100"), timeout=10)
        self.assertEqual((code, body), (0, h.payload_bytes(100)), info)
        stop.set()
        dripper.join(10)
        self.assertEqual(lost, [], "a dripping connection was closed")
        for s in idle[4:] + newcomers:
            s.sendall(b"y")
            self.assertEqual(h.recv_exactly(s, 1), b"y", "a connection not the quietest was closed")
        deadline = time.time() + 12
        while "quiet longest at the limit of %d" % cap not in self.agent.log_text() and time.time() < deadline:
            time.sleep(0.5)
        self.assertIn("closed 4 connections quiet longest at the limit of %d to make room for new clients" % cap,
                      self.agent.log_text())

    def test_stalled_handshakes(self):
        # A thousand clients that start a request and stop are closed by the request deadline,
        # a byte a second does not keep one alive, and meanwhile a new client is served and a
        # long download carries on untouched.
        self.start_agent()
        self.serve(rule_mode=False)
        size = 6 * 1024 * 1024
        download = {}

        def fetch():
            download["result"] = h.curl("--socks5", self.proxy, self.origin_url("/slow/%d/14" % size), timeout=60)
        fetcher = threading.Thread(target=fetch)
        fetcher.start()
        time.sleep(1)
        starts = (b"", b"\x05\x01", b"\x05\x01\x00", b"GET http://127.0.0.1/ HTTP/1.1\r\nHost: x\r\n")
        stalled = []
        for i in range(1000):
            s = socket.create_connection(("127.0.0.1", self.proxy_port), timeout=5)
            if starts[i % 4]:
                s.sendall(starts[i % 4])
            stalled.append((s, time.time()))
        self.addCleanup(lambda: [s.close() for s, _ in stalled])
        drip = socket.create_connection(("127.0.0.1", self.proxy_port), timeout=5)
        self.addCleanup(drip.close)
        drip_opened = time.time()

        def dripping():
            try:
                for byte in b"GET http://127.0.0.1/ HTTP/1.1\r\nX-Slow: " + b"a" * 100:
                    drip.send(bytes([byte]))
                    time.sleep(0.5)
            except OSError:
                pass
        threading.Thread(target=dripping, daemon=True).start()
        # Every stalled client has been taken on once the greeted ones have their answer.
        for s, _ in stalled[2::4]:
            self.assertEqual(h.recv_exactly(s, 2), b"\x05\x00")

        started = time.time()
        code, body, info = h.curl("-x", "http://" + self.proxy, self.origin_url("/file/1000"), timeout=10)
        self.assertEqual((code, body), (0, h.payload_bytes(1000)), info)
        self.assertLess(time.time() - started, 3, "a new client waits behind stalled ones")

        selector = selectors.DefaultSelector()
        for s, opened in stalled + [(drip, drip_opened)]:
            s.setblocking(False)
            selector.register(s, selectors.EVENT_READ, opened)
        lifetimes = []
        deadline = time.time() + 20
        while len(lifetimes) < len(stalled) + 1 and time.time() < deadline:
            for key, _ in selector.select(timeout=0.5):
                try:
                    data = key.fileobj.recv(4096)
                except OSError:
                    data = b""
                if data:
                    self.fail("a stalled client got %r" % data)
                if not data:
                    lifetimes.append((time.time() - key.data, key.fileobj is drip))
                    selector.unregister(key.fileobj)
        self.assertEqual(len(lifetimes), len(stalled) + 1, "stalled clients left open")
        self.assertGreater(min(t for t, _ in lifetimes), 9, "closed before the deadline")
        self.assertLess(max(t for t, _ in lifetimes), 15, "closed long after the deadline")
        fetcher.join(60)
        code, body, info = download["result"]
        self.assertEqual(code, 0, info)
        self.assertEqual(body, h.payload_bytes(size), "the download was disturbed")
        deadline = time.time() + 12
        while time.time() < deadline:
            closed = sum(int(n) for n in re.findall(r"closed (\d+) connections whose request did not come in time",
                                                    self.agent.log_text()))
            if closed >= len(lifetimes):
                break
            time.sleep(0.5)
        self.assertEqual(closed, len(lifetimes))

    def test_far_end_deadlines(self):
        # A far end that accepts and never answers, one that never even connects: the client
        # hears so after the far-end deadline, directly and through the server alike.
        self.cipher = "aes-256-gcm"
        silent = h.HoldingServer(self.aux_port)
        self.addCleanup(silent.close)
        unconnectable = socket.socket()
        unconnectable.bind(("127.0.0.1", self.aux_port + 1))
        unconnectable.listen(0)
        self.addCleanup(unconnectable.close)
        filler = socket.create_connection(("127.0.0.1", self.aux_port + 1))  # the backlog is full now
        self.addCleanup(filler.close)
        self.start_agent()
        self.serve(rule_mode=True)  # loopback goes direct
        silent_url = "http://127.0.0.1:%d/x" % self.aux_port

        def http_get():
            code, body, info = h.curl("-x", "http://" + self.proxy, "-w", "%{stderr}%{http_code}", silent_url,
                                      timeout=30)
            return info[-3:]

        def connect_unconnectable():
            return h.exchange(self.proxy_port, b"CONNECT 127.0.0.1:%d HTTP/1.1\r\n\r\n" % (self.aux_port + 1))[:12]

        def socks_unconnectable():
            s, reply = h.socks5_open(self.proxy_port, "127.0.0.1", self.aux_port + 1, timeout=30)
            s.close()
            return reply

        def socks_silent():
            s, reply = h.socks5_open(self.proxy_port, "127.0.0.1", self.aux_port, timeout=30)
            s.sendall(b"GET /x HTTP/1.1\r\nHost: x\r\n\r\n")
            closed = h.seconds_until_closed(s, 30)
            s.close()
            return (reply, closed is not None and closed > 8)

        def timed(case):
            started = time.time()
            result = case()
            return result, time.time() - started

        direct = [(http_get, "504"), (connect_unconnectable, b"HTTP/1.1 504"), (socks_unconnectable, 6),
                  (socks_silent, (0, True))]
        with concurrent.futures.ThreadPoolExecutor(len(direct)) as pool:
            outcomes = list(pool.map(lambda c: timed(c[0]), direct))
        for (case, expected), (result, elapsed) in zip(direct, outcomes):
            self.assertEqual(result, expected, case.__name__)
            self.assertTrue(9 < elapsed < 15, "%s took %.1f s" % (case.__name__, elapsed))
        # Through the server: it connects to the silent far end, which never answers.
        self.link.send("2", "0")
        time.sleep(0.5)
        before = server_connects(self.cipher, "127.0.0.1:%d" % self.aux_port)
        through = [(http_get, "504"), (socks_silent, (0, True))]
        with concurrent.futures.ThreadPoolExecutor(len(through)) as pool:
            outcomes = list(pool.map(lambda c: timed(c[0]), through))
        for (case, expected), (result, elapsed) in zip(through, outcomes):
            self.assertEqual(result, expected, case.__name__)
            self.assertTrue(9 < elapsed < 15, "%s took %.1f s" % (case.__name__, elapsed))
        self.assertEqual(server_connects(self.cipher, "127.0.0.1:%d" % self.aux_port), before + 2)

    def test_idle_timeout(self):
        # A tunnel quiet for the idle time is closed; one in use stays, directly and through
        # the server.
        self.cipher = "aes-128-gcm"
        echo = h.HoldingServer(self.aux_port, echo=True)
        self.addCleanup(echo.close)
        self.start_agent(self.template.replace("[General]", "[General]\nidle-timeout = 2"))
        for rule_mode in (True, False):
            self.serve(rule_mode=rule_mode)
            busy, reply = h.socks5_open(self.proxy_port, "127.0.0.1", self.aux_port)
            quiet, reply_quiet = h.socks5_open(self.proxy_port, "127.0.0.1", self.aux_port)
            self.assertEqual((reply, reply_quiet), (0, 0))
            quiet.sendall(b"q")
            self.assertEqual(h.recv_exactly(quiet, 1), b"q")
            for i in range(6):
                busy.sendall(b"b")
                self.assertEqual(h.recv_exactly(busy, 1), b"b", "a tunnel in use was closed")
                last = time.time()
                time.sleep(0.8)
            self.assertIsNotNone(h.seconds_until_closed(quiet, 1), "an idle tunnel stays open")
            quiet.close()
            self.assertIsNotNone(h.seconds_until_closed(busy, 6))
            quiet_for = time.time() - last
            self.assertTrue(1.9 < quiet_for < 4, "closed after %.1f s of quiet" % quiet_for)
            busy.close()

    # -- HTTP as a proxy serves it ----------------------------------------------------------------

    def test_mode_and_server_changes_reach_open_connections(self):
        # Kept-alive connections and open tunnels under a mode change and a new server line:
        # every request is routed by the state in force when it comes; a tunnel or exchange
        # the change routes elsewhere is closed at once, the others go on.
        profile = ("[General]\r\nlocalport = 49152\r\nskip-proxy = localhost\r\n[Rule]\r\n"
                   "IP-CIDR,127.0.0.2/32,Proxy,no-resolve\r\nIP-CIDR,127.0.0.0/8,DIRECT,no-resolve\r\nFINAL,Proxy\r\n")
        first, second = "chacha20-ietf-poly1305", "aes-256-gcm"
        echoes = [h.HoldingServer(self.aux_port, echo=True, host=host) for host in ("127.0.0.1", "127.0.0.2")]
        for echo in echoes:
            self.addCleanup(echo.close)
        self.start_agent(profile)
        self.serve(cipher=first, rule_mode=True)
        origin = "127.0.0.1:%d" % self.origin_port
        counts = lambda cipher: server_connects(cipher, origin)  # noqa: E731
        before = {first: counts(first), second: counts(second)}

        def tunnel(host):
            s = socket.create_connection(("127.0.0.1", self.proxy_port), timeout=10)
            s.sendall(b"CONNECT %s:%d HTTP/1.1\r\n\r\n" % (host.encode(), self.aux_port))
            self.assertTrue(h.recv_exactly(s, 39).startswith(b"HTTP/1.1 200"), host)
            self.addCleanup(s.close)
            return s

        def alive(s):
            s.sendall(b"x")
            return h.recv_exactly(s, 1) == b"x"

        kept = h.KeptClient(self.proxy_port)
        self.addCleanup(kept.close)
        self.assertEqual(kept.get(self.origin_url("/one"))[0], 200)
        direct, skipped, proxied = tunnel("127.0.0.1"), tunnel("localhost"), tunnel("127.0.0.2")
        self.assertTrue(all(alive(s) for s in (direct, skipped, proxied)))
        self.assertEqual(server_connects(first, "127.0.0.2:%d" % self.aux_port), 1)
        # An answer on its way when the mode changes.
        streaming = h.KeptClient(self.proxy_port)
        self.addCleanup(streaming.close)
        streaming.send(h.get_request(self.origin_url("/slow/400000/8")))
        self.assertTrue(streaming.file.readline().startswith(b"HTTP/1.1 200"))

        self.link.send("2", "0")  # global mode
        self.assertIsNotNone(h.seconds_until_closed(direct, 3),
                             "a tunnel that global mode routes through the server stayed direct")
        self.assertIsNotNone(h.seconds_until_closed(streaming.sock, 2), "an exchange on the old route went on")
        self.assertTrue(alive(skipped) and alive(proxied), "a tunnel whose route stays was closed")
        # The kept connection's next request goes through the server; so does a new tunnel.
        self.assertEqual(kept.get(self.origin_url("/two"))[0], 200)
        self.assertEqual(counts(first), before[first] + 1)
        self.assertTrue(alive(tunnel("127.0.0.1")))
        self.assertEqual(server_connects(first, "127.0.0.1:%d" % self.aux_port), 1)

        # A new server: what went through the old one goes; the direct tunnel stays.
        self.serve(cipher=second, rule_mode=False)
        self.assertIsNotNone(h.seconds_until_closed(proxied, 3), "a tunnel kept the old server")
        self.assertTrue(alive(skipped))
        self.assertEqual(kept.get(self.origin_url("/three"))[0], 200)
        self.assertEqual((counts(first), counts(second)), (before[first] + 1, before[second] + 1))

        # Back to rule-based mode: the kept connection's next request goes direct.
        self.link.send("2", "1")
        deadline = time.time() + 5
        while self.agent.log_text().count("rule-based mode") < 1 and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.3)
        self.assertEqual(kept.get(self.origin_url("/four"))[0], 200)
        self.assertEqual((counts(first), counts(second)), (before[first] + 1, before[second] + 1))
        self.assertEqual([r["path"] for r in self.origin.requests if not r["path"].startswith("/slow/")],
                         ["/one", "/two", "/three", "/four"])
        self.assertIn("connections the new route does not take", self.agent.log_text())

    def test_pipelined_requests_to_two_hosts(self):
        # Requests for two origins in one write: each answer comes whole, in the order asked,
        # directly and through the server alike.
        other = h.Origin(self.aux_port)
        self.addCleanup(other.close)
        self.start_agent()
        for rule_mode in (True, False):
            self.serve(rule_mode=rule_mode)
            kept = h.KeptClient(self.proxy_port)
            self.addCleanup(kept.close)
            kept.send(h.get_request(self.origin_url("/slow/30000/1")),
                      h.get_request("http://127.0.0.1:%d/two" % self.aux_port),
                      h.get_request(self.origin_url("/three")))
            status, _, body = kept.answer()
            self.assertEqual((status, body), (200, h.payload_bytes(30000)), "the first answer")
            status, _, body = kept.answer()
            self.assertEqual((status, json.loads(body)["path"]), (200, "/two"))
            status, _, body = kept.answer()
            self.assertEqual((status, json.loads(body)["path"]), (200, "/three"))
        # A client that ends its side after its requests still gets every answer, then the end.
        kept = h.KeptClient(self.proxy_port)
        self.addCleanup(kept.close)
        kept.send(h.get_request(self.origin_url("/four")), h.get_request("http://127.0.0.1:%d/five" % self.aux_port))
        kept.sock.shutdown(socket.SHUT_WR)
        self.assertEqual(json.loads(kept.answer()[2])["path"], "/four")
        self.assertEqual(json.loads(kept.answer()[2])["path"], "/five")
        self.assertTrue(kept.closed_within(3))
        self.assertEqual([r["path"] for r in other.requests], ["/two", "/two", "/five"])

    def test_framing_is_decided_once(self):
        # Requests whose framing is ambiguous are refused before a byte goes on; the rest
        # reach the origin with their framing, Host and Connection as a proxy must pass them;
        # answers of every framing arrive whole on a connection that then serves the next.
        answers = {
            "/head": (b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", False),
            "/204": (b"HTTP/1.1 204 No Content\r\n\r\n", False),
            "/304": (b"HTTP/1.1 304 Not Modified\r\nContent-Length: 50\r\n\r\n", False),
            "/interim": (b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                         b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", False),
            "/chunked": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n"
                         b"T: 1\r\n\r\n", False),
            "/close": (b"HTTP/1.1 200 OK\r\n\r\nto the close", True),
            "/lengths": (b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", False),
            # Closes a kept connection as the request comes, unanswered.
            "/vanish": (lambda served: (b"", True) if served else (None, False), False),
        }
        raw = h.RawOrigin(self.aux_port, answers)
        self.addCleanup(raw.close)
        self.start_agent()
        self.serve(rule_mode=False)
        url = "http://127.0.0.1:%d" % self.aux_port

        def request(path, fields, body=b"", method=b"POST"):
            return b"%s %s%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n%s" % (
                method, url.encode(), path.encode(), self.aux_port, fields, body)

        refused = [
            ("two lengths",
             request("/a", b"Content-Length: 5\r\nContent-Length: 76\r\n", b"hello" + request("/b", b""))),
            ("last coding not chunked", request("/a", b"Transfer-Encoding: chunked, gzip\r\n", b"0\r\n\r\n")),
            ("unknown coding", request("/a", b"Transfer-Encoding: gzip\r\n", b"abc")),
            ("bare CR", request("/a", b"X-A: a\rX-B: b\r\n", method=b"GET")),
            ("bare LF", request("/a", b"X-A: a\nContent-Length: 3\r\n", b"abc")),
            ("NUL", request("/a", b"X-A: a\x00b\r\n", method=b"GET")),
            ("head over 64 KiB in one write", request("/a", b"X-A: " + b"a" * 65536 + b"\r\n", method=b"GET")),
        ]
        for name, data in refused:
            answer = h.exchange(self.proxy_port, data)
            self.assertRegex(answer[:12], rb"HTTP/1.1 4(00|31)", name)
        self.assertEqual(len(raw.requests), 0, "a refused request reached the origin: %s" % raw.paths())

        # Forwarded, and how the origin sees them.
        chunked = h.exchange(self.proxy_port, request(
            "/chunked-and-length", b"Transfer-Encoding: chunked\r\nContent-Length: 76\r\n", b"5\r\nhello\r\n0\r\n\r\n"))
        self.assertTrue(chunked.startswith(b"HTTP/1.1 200"), chunked)  # and closed after it
        kept = h.KeptClient(self.proxy_port)
        self.addCleanup(kept.close)
        kept.send(b"GET %s/host HTTP/1.1\r\nHost: elsewhere.invalid\r\nConnection: X-Secret\r\nX-Secret: 1\r\n"
                  b"Proxy-Connection: keep-alive\r\nKeep-Alive: 300\r\nX-Kept: 2\r\n\r\n" % url.encode())
        self.assertEqual(kept.answer()[0], 200)
        kept.send(request("/agreed", b"Content-Length: 3, 3\r\n", b"abc"))
        self.assertEqual(kept.answer()[0], 200)
        seen = {r["path"]: r for r in raw.requests}
        fields = dict((n.lower(), v) for n, v in seen["/chunked-and-length"]["fields"])
        self.assertEqual((fields.get("transfer-encoding"), fields.get("content-length"), fields.get("connection")),
                         ("chunked", None, "close"))
        self.assertEqual(seen["/chunked-and-length"]["body"], b"hello")
        self.assertEqual(seen["/host"]["fields"], [("Host", "127.0.0.1:%d" % self.aux_port), ("X-Kept", "2")])
        self.assertEqual(seen["/agreed"]["fields"][-1], ("Content-Length", "3"))
        self.assertEqual(seen["/agreed"]["body"], b"abc")

        # Answers by their framing, each followed on the same connection by the next request.
        cases = [("/head", b"HEAD", 200, b""), ("/204", b"GET", 204, b""), ("/304", b"GET", 304, b""),
                 ("/interim", b"GET", 200, b"ok"), ("/chunked", b"GET", 200, b"abcde")]
        for path, method, status, body in cases:
            kept.send(request(path, b"", method=method), request("/after" + path, b"", method=b"GET"))
            answer = kept.answer(method.decode())
            self.assertEqual((answer[0], answer[2]), (status, body), path)
            self.assertEqual(json.loads(kept.answer()[2])["path"], "/after" + path)
        kept.send(request("/close", b"", method=b"GET"))
        status, fields, body = kept.answer()
        self.assertEqual((status, fields.get("connection"), body), (200, "close", b"to the close"))
        self.assertTrue(kept.closed_within(2))
        # A kept connection the origin drops as a request comes: the request goes again on a new one.
        kept = h.KeptClient(self.proxy_port)
        self.addCleanup(kept.close)
        self.assertEqual(kept.get(url + "/before-vanish")[0], 200)
        self.assertEqual(json.loads(kept.get(url + "/vanish")[2])["path"], "/vanish")
        self.assertEqual(raw.paths().count("/vanish"), 2)
        # An answer framed two ways: the client hears 502 instead.
        answer = h.exchange(self.proxy_port, request("/lengths", b"", method=b"GET"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 502"), answer)
        self.assertIn("malformed or ambiguous answer", self.agent.log_text())

    def test_connection_close(self):
        # The client's Connection: close (and an HTTP/1.0 client's default) ends its
        # connection after the answer, and the origin is told; otherwise it stays for more.
        self.start_agent()
        self.serve(rule_mode=True)
        cases = [("HTTP/1.1 close", b"HTTP/1.1", b"Connection: close\r\n", True),
                 ("HTTP/1.1", b"HTTP/1.1", b"", False),
                 ("HTTP/1.0", b"HTTP/1.0", b"", True),
                 ("HTTP/1.0 keep-alive", b"HTTP/1.0", b"Connection: keep-alive\r\n", False)]
        for name, version, fields, closes in cases:
            kept = h.KeptClient(self.proxy_port)
            self.addCleanup(kept.close)
            kept.send(h.get_request(self.origin_url("/" + name.replace(" ", "-")), fields, version=version))
            status, answer_fields, body = kept.answer()
            self.assertEqual(status, 200, name)
            seen = json.loads(body)["headers"]
            self.assertEqual(seen.get("Connection") == "close", closes, "%s: the origin saw %s" % (name, seen))
            if closes:
                started = time.time()
                self.assertTrue(kept.closed_within(3), name)
                self.assertLess(time.time() - started, 2, name)
            else:
                self.assertEqual(kept.get(self.origin_url("/again"))[0], 200, name)

    def test_slow_server_chunk_is_not_idle(self):
        # A server that sends a chunk a little at a time, for longer than the idle time: the
        # connection lives while its bytes come, and is closed once they stop.
        self.cipher = "aes-128-gcm"
        dripping = h.DrippingServer(self.aux_port, PASSWORD, seconds=6)
        self.addCleanup(dripping.close)
        self.start_agent(self.template.replace("[General]", "[General]\nidle-timeout = 2"))
        self.serve(rule_mode=False, port=self.aux_port)
        s, reply = h.socks5_open(self.proxy_port, "127.0.0.1", self.origin_port)
        self.addCleanup(s.close)
        self.assertEqual(reply, 0)
        s.sendall(b"GET / HTTP/1.1\r\n\r\n")
        self.assertEqual(h.recv_exactly(s, len(dripping.first)), dripping.first)
        started = time.time()
        self.assertEqual(h.recv_exactly(s, len(dripping.second)), dripping.second, "closed while bytes came")
        self.assertGreater(time.time() - started, 4)
        closed = h.seconds_until_closed(s, 6)
        self.assertIsNotNone(closed, "idle after the chunk, yet left open")
        self.assertTrue(1.5 < closed < 4, "closed after %.1f s of quiet" % closed)


def main():
    global CONFIG
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--ss-dir", required=True)
    CONFIG, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
