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
