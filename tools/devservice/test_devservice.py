"""Tests of the development service: its cipher against answers computed elsewhere, and the
running service over real HTTP on free loopback ports.

Run from this folder: /usr/bin/python3 -B -m unittest test_devservice
"""

import http.client
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from cipher import TextCipher, ucs_escape  # noqa: E402

KEY = b"kxeb2035"
SS_PORT = 18388
SS_CIPHER = "aes-256-gcm"
SS_PASSWORD = "test-ss-pw"


class CipherTest(unittest.TestCase):
    cipher = TextCipher(KEY, KEY)

    def test_des_block_matches_the_published_example(self):
        # The worked example of the DES standard: one block under a zero IV is plain DES.
        c = TextCipher(bytes.fromhex("133457799bbcdff1"), bytes(8))
        self.assertEqual(c.encrypt_bytes(bytes.fromhex("0123456789abcdef"))[:8].hex(),
                         "85e813540f0ab405")

    def test_known_answers_under_the_built_in_key(self):
        # Computed with OpenSSL's DES-CBC (key and IV "kxeb2035", PKCS#5 padding).
        cases = [
            ("a", "7c99d92d185819cb"),
            ("userid=a", "b230974ff5ae6aaa67ff351d89f9b82e"),  # 8 bytes gain a whole block
            ("12345678", "80fd4b1542674e2996be84ad985b6885"),
            ("userid=vexatest&pwd=vexa1234&version=1.15&once=2024-05-01T08:30:00Z&encode=1",
             "6e2af3916ede0fb70163d0887383d460e73e6dfccbcf5276a1a2b9f18bca39f637d0acf44ed994b8"
             "6d26c160f507c9fcfb39e419b402cfa877ca9fae68c215861e8f3498154adb9e0ac7183ee4bfe4e3"),
        ]
        for plain, hex_text in cases:
            with self.subTest(plain=plain):
                self.assertEqual(self.cipher.encrypt_hex(plain), hex_text)
                self.assertEqual(self.cipher.decrypt_hex(hex_text), plain.encode())
                self.assertEqual(self.cipher.decrypt_hex(hex_text.upper()), plain.encode())

    def test_texts_that_do_not_decipher(self):
        good = self.cipher.encrypt_hex("abc")
        for bad in ("", good[:15], good[:12], "zz" * 8, self.cipher.encrypt_hex("x")[:-2] + "00"):
            with self.subTest(bad=bad):
                self.assertIsNone(self.cipher.decrypt_hex(bad))
        self.assertEqual(self.cipher.encrypt_hex(""), "")

    def test_ucs_escape(self):
        self.assertEqual(ucs_escape("香港ab"), "\\u9999\\u6e2fab")
        self.assertEqual(ucs_escape("plain"), "plain")
        self.assertEqual(ucs_escape("\U0001F600"), "\\ud83d\\ude00")


def once_now(offset=0):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + offset))


class ServiceTest(unittest.TestCase):
    """One service for the class; every test starts from a reset."""

    cipher = TextCipher(KEY, KEY)

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        ready = os.path.join(cls.tmp.name, "ready")
        cls.proc = subprocess.Popen(
            [sys.executable, "-B", os.path.join(HERE, "devservice.py"), "--port", "0",
             "--backup-port", "0", "--ready-file", ready, "--ss-port", str(SS_PORT),
             "--ss-cipher", SS_CIPHER, "--ss-password", SS_PASSWORD],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 10
        while not os.path.exists(ready):
            if time.time() > deadline or cls.proc.poll() is not None:
                cls.proc.kill()
                raise RuntimeError("service did not start: " + cls.proc.stderr.read().decode())
            time.sleep(0.05)
        with open(ready) as f:
            info = json.load(f)
        cls.port, cls.backup = info["port"], info["backup_port"]
        cls.base = "http://127.0.0.1:%d/" % cls.port

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.proc.stderr.close()
        cls.tmp.cleanup()

    def setUp(self):
        self.control("reset")

    # Helpers --------------------------------------------------------------------------

    def get(self, target, port=None, timeout=5):
        conn = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=timeout)
        try:
            conn.request("GET", target, headers={"Cookie": "__test=abc"})
            resp = conn.getresponse()
            return resp.status, resp.read()
        finally:
            conn.close()

    def get_json(self, target, port=None):
        status, body = self.get(target, port)
        self.assertEqual(status, 200, body)
        return json.loads(body)

    def control(self, action, port=None, post=None, expect=200, **args):
        target = "/_control/" + action
        if args:
            target += "?" + urllib.parse.urlencode(args)
        conn = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=5)
        try:
            if post is None:
                conn.request("GET", target)
            else:
                conn.request("POST", target, body=json.dumps(post).encode(),
                             headers={"Content-Type": "application/json"})
            resp = conn.getresponse()
            body = json.loads(resp.read())
        finally:
            conn.close()
        self.assertEqual(resp.status, expect, body)
        return body

    def secret_target(self, endpoint, query, slash="/"):
        return slash + endpoint + "?secret=" + self.cipher.encrypt_hex(query)

    def login(self, userid="vexatest", pwd="vexa1234", slash="/"):
        query = "userid=%s&pwd=%s&version=1.15&once=%s&encode=1" % (userid, pwd, once_now())
        return self.get_json(self.secret_target("login/enclogin.php", query, slash))

    def dec(self, hex_text):
        return self.cipher.decrypt_hex(hex_text).decode("gbk")

    def log(self, **filters):
        return self.control("log", **filters)["entries"]

    # Address service and notice -------------------------------------------------------

    def test_both_address_services_hand_out_the_api_base(self):
        target = ("/geturl/serviceAddress/geturl_roravuvor.php?encode=1"
                  "&appid=vexa_win10_store&version=1.15")
        for port in (self.port, self.backup):
            with self.subTest(port=port):
                a = self.get_json(target, port)
                self.assertEqual(self.dec(a["docurl"]), self.base)
                self.assertEqual(a["windownver"], "1.15")
                self.assertEqual(self.dec(a["winMulriple"]), "1")
                self.assertNotIn("1.15", self.dec(a["winstorecheck"]))
                for key in ("homeurl", "kefu", "logurl", "logamout", "logUpdateTime"):
                    self.assertTrue(self.dec(a[key]), key)
        self.assertEqual([e["endpoint"] for e in self.log()], ["address", "address_backup"])

    def test_notice_is_served_by_the_backup_port_only(self):
        status, body = self.get("/interFace/vpnnotice_vizazur_win.php?version=1.15"
                                "&appid=vexa_win10_store", self.backup)
        self.assertEqual(status, 200)
        self.assertIn(b'"con":"\\u6b61\\u8fce', body)  # JSON's own \u escapes
        notice = json.loads(body)
        self.assertEqual(notice["ispop"], 1)
        self.assertTrue(notice["enddatetime"])
        status, _ = self.get("/interFace/vpnnotice_vizazur_win.php?version=1.15")
        self.assertEqual(status, 404)

    # Sign-in --------------------------------------------------------------------------

    def test_sign_in_answer_and_what_the_log_keeps(self):
        query = "userid=vexatest&pwd=vexa1234&version=1.15&once=%s&encode=1" % once_now()
        status, body = self.get(self.secret_target("login/enclogin.php", query))
        self.assertEqual(status, 200)
        self.assertIn(b'"srvname":"\\u5e74\\u4ed8', body)
        answer = json.loads(body)
        self.assertEqual(answer["status"], 1)
        info = answer["info"]
        self.assertEqual(self.dec(info["userid"]), "vexatest")
        self.assertEqual(self.dec(info["password"]), "vexa1234")
        self.assertGreater(info["availabletraffic"], 2 ** 32)
        self.assertEqual(info["isvip"], "1")
        self.assertEqual(len(info["sessionid"]), 32)

        groups = answer["servergroup"]
        self.assertEqual([g["groupid"] for g in groups], ["1", "2", "3"])
        self.assertEqual([len(g["nas"]) for g in groups], [1, 2, 0])
        self.assertEqual(groups[0]["image"], self.base + "images/group1.png")
        server = groups[1]["nas"][1]
        self.assertEqual([self.dec(server[k]) for k in
                          ("nasname", "ports", "secret", "starospassword", "local_port")],
                         ["127.0.0.1", str(SS_PORT), SS_CIPHER, SS_PASSWORD, "10801"])

        [entry] = self.log()
        self.assertEqual(entry["endpoint"], "login")
        self.assertTrue(entry["secret_ok"])
        self.assertEqual(entry["secret_plain"], query)
        self.assertEqual(bytes.fromhex(entry["secret_plain_hex"]), query.encode())
        self.assertEqual(entry["headers"]["Cookie"], "__test=abc")

        # The switches name another ss-server port and local port.
        self.control("set", ssport="18399", localport="18433")
        status, body = self.get(self.secret_target("login/enclogin.php", query))
        server = json.loads(body)["servergroup"][0]["nas"][0]
        self.assertEqual([self.dec(server[k]) for k in ("ports", "local_port")], ["18399", "18433"])
        self.control("reset", only="switches")

    def test_both_spellings_of_every_api_path(self):
        # A base URL ending in "/" doubles the slash of endpoints that begin with one.
        refresh = "userid=vexatest&pwd=vexa1234&once=%s&encode=1" % once_now()
        targets = [
            ("login", self.secret_target("login/enclogin.php",
                                         "userid=vexatest&pwd=vexa1234&version=1.15&once=%s"
                                         "&encode=1" % once_now(), "")),
            ("refresh", self.secret_target("login/encrefresh.php", refresh, "")),
            ("service", "/service.php"),
            ("payhistory", "/pay/alipay_usa/payhistory.php?userid=vexatest"),
            ("alipay", "/pay/alipay_pc/alipay.php?userid=vexatest&srvid=1"),
            ("startvpn", "/ssmode/startssmodevpn.php?userid=vexatest&nasip=127.0.0.1"),
            ("stopvpn", "/ssmode/sttopssmodevpn.php?radacctid=1000"),
            ("uploaddata", "/ssmode/uploadvpndata.php?radacctid=1000&senddata=0&receivedata=1"),
        ]
        for endpoint, target in targets:
            for spelling in ("/" + target.lstrip("/"), "//" + target.lstrip("/")):
                with self.subTest(spelling=spelling):
                    status, _ = self.get(spelling)
                    self.assertEqual(status, 200)
                    self.assertEqual(self.log()[-1]["endpoint"], endpoint)
                    self.assertEqual(self.log()[-1]["path"], spelling.split("?")[0])

    def test_refusals(self):
        def login_with(query):
            return self.get_json(self.secret_target("login/enclogin.php", query))

        wrong = login_with("userid=vexatest&pwd=nope&version=1.15&once=%s&encode=1" % once_now())
        self.assertEqual(wrong, {"status": 0, "errorcode": "賬號或密碼錯誤"})
        cases = {
            "stale once": "userid=vexatest&pwd=vexa1234&version=1.15&once=%s&encode=1"
                          % once_now(-3600),
            "no encode": "userid=vexatest&pwd=vexa1234&version=1.15&once=%s" % once_now(),
            "no version": "userid=vexatest&pwd=vexa1234&once=%s&encode=1" % once_now(),
        }
        for name, query in cases.items():
            with self.subTest(name):
                self.assertEqual(login_with(query)["status"], 0)
        status, body = self.get("/login/enclogin.php?secret=0123")
        self.assertEqual(json.loads(body)["status"], 0)
        self.assertFalse(self.log()[-1]["secret_ok"])

        self.control("set", check_once="0")
        self.assertEqual(login_with(cases["stale once"])["status"], 1)

    # Account requests -----------------------------------------------------------------

    def test_registration_and_recovery_follow_the_device(self):
        def register(keychain):
            q = "once=%s&keychain=%s&platform=2&encode=1" % (once_now(), keychain)
            return self.get_json(self.secret_target("login/encregister.php", q))

        def recover(keychain):
            q = "once=%s&keychain=%s&encode=1" % (once_now(), keychain)
            return self.get_json(self.secret_target("login/encforgetpass.php", q))

        first = register("00E04C680001vexa")
        self.assertEqual(first["status"], 1)
        userid, pwd = self.dec(first["info"]["userid"]), self.dec(first["info"]["password"])
        again = register("00E04C680001vexa")
        self.assertEqual(self.dec(again["info"]["userid"]), userid)
        self.assertNotEqual(self.dec(register("00E04C680002vexa")["info"]["userid"]), userid)
        self.assertEqual(self.login(userid, pwd)["status"], 1)

        found = recover("00E04C680001vexa")
        self.assertEqual((found["status"], self.dec(found["userid"]), self.dec(found["pwd"])),
                         (1, userid, pwd))
        self.assertEqual(recover("FFFFFFFFFFFFvexa")["status"], 0)

    def test_password_change(self):
        def change(old, new):
            q = "userid=vexatest&once=%s&oldpwd=%s&newpwd=%s&encode=1" % (once_now(), old, new)
            return self.get_json(self.secret_target("login/enceditpwd.php", q))["status"]

        self.assertEqual(change("wrong", "new12345"), 0)
        self.assertEqual(change("vexa1234", "new12345"), 1)
        self.assertEqual(self.login(pwd="vexa1234")["status"], 0)
        self.assertEqual(self.login(pwd="new12345")["status"], 1)

    def check(self, session):
        q = "userid=vexatest&once=%s&usersession=%s&encode=1" % (once_now(), session)
        return self.get_json(self.secret_target("login/enccheckuser.php", q))

    def test_account_check_follows_the_session(self):
        old = self.login()["info"]["sessionid"]
        self.assertEqual(self.check(old)["status"], 1)
        new = self.login()["info"]["sessionid"]  # signed in elsewhere
        self.assertEqual(self.check(old)["status"], 0)
        self.assertEqual(self.check(new)["status"], 1)

    def test_account_check_status_branches(self):
        session = self.login()["info"]["sessionid"]
        self.control("set", checkinterval="45")
        for forced in (1, 0, -1, -2, 5):
            with self.subTest(status=forced):
                self.control("set", **{"status.checkuser": str(forced)})
                answer = self.check(session)
                self.assertEqual(answer["status"], forced)
                self.assertEqual(answer["checkinterval"], 45)
                self.assertEqual(answer["availabletraffic"], 10 * 1024 ** 3)
                self.assertEqual(bool(answer["errorcode"]), forced == 0)

    def test_sign_in_refusal_switch(self):
        self.control("set", **{"status.login": "0", "errorcode": "賬號已停用"})
        self.assertEqual(self.login(), {"status": 0, "errorcode": "賬號已停用"})

    # Catalogue and connection reports -------------------------------------------------

    def test_purchase_adds_a_record(self):
        before = self.get_json("//pay/alipay_usa/payhistory.php?userid=vexatest")["outdata"]
        status, _ = self.get("/pay/alipay_pc/alipay.php?userid=vexatest&srvid=2")
        self.assertEqual(status, 200)
        after = self.get_json("//pay/alipay_usa/payhistory.php?userid=vexatest")["outdata"]
        self.assertEqual(len(after), len(before) + 1)
        self.assertEqual((after[-1]["buySrvID"], after[-1]["price"]), ("2", "300"))
        self.assertEqual(self.get_json("//pay/alipay_usa/payhistory.php?userid=nobody"),
                         {"outdata": []})

    def test_connection_reports(self):
        start = self.get_json("//ssmode/startssmodevpn.php?userid=vexatest&nasip=127.0.0.1")
        self.assertEqual((start["status"], start["uploadinterval"]), (1, 60))
        rid = start["radacctid"]
        big = str(2 ** 40 + 7)
        up = self.get_json("/ssmode/uploadvpndata.php?radacctid=%d&senddata=0&receivedata=%s"
                           % (rid, big))
        self.assertEqual(up["status"], 1)
        self.assertEqual(self.get_json("//ssmode/sttopssmodevpn.php?radacctid=%d" % rid)["status"], 1)
        self.assertEqual(self.get_json("//ssmode/sttopssmodevpn.php?radacctid=99")["status"], 0)
        [conn] = self.control("state")["connections"]
        self.assertEqual(conn["reports"], [["0", big]])
        self.assertGreater(conn["stopped"], 0)

    def test_reported_traffic_comes_off_a_traffic_plan_once(self):
        self.control("account", userid="8000001", pwd="800001", limitexpiration="0",
                     availabletraffic="10000")

        def connect_and_report(userid, reports):
            start = self.get_json("/ssmode/startssmodevpn.php?userid=%s&nasip=127.0.0.1" % userid)
            for sent, received in reports:
                self.get_json("/ssmode/uploadvpndata.php?radacctid=%d&senddata=%s&receivedata=%s"
                              % (start["radacctid"], sent, received))

        def available(userid):
            return next(a["availabletraffic"] for a in self.control("state")["accounts"]
                        if a["userid"] == userid)

        # Reports carry totals: a repeated or smaller total takes nothing more.
        connect_and_report("8000001", [(1000, 2000), (1500, 2500), (1500, 2500), (10, 20), ("x", 1)])
        self.assertEqual(available("8000001"), 6000)
        connect_and_report("8000001", [(5000, 5000)])
        self.assertEqual(available("8000001"), 0)
        # A plan limited by time keeps its figure.
        connect_and_report("vexatest", [(1000, 2000)])
        self.assertEqual(available("vexatest"), 10 * 1024 ** 3)

    def test_group_images_and_probe_page(self):
        status, body = self.get("/images/group2.png")
        self.assertEqual((status, body[:8]), (200, b"\x89PNG\r\n\x1a\n"))
        self.assertEqual(self.get("/images/none.png")[0], 404)
        status, body = self.get("/probe.html")
        self.assertEqual(status, 200)
        self.assertIn(b"probe ok", body)

    # Switches -------------------------------------------------------------------------

    def test_body_switches(self):
        service = self.get("//service.php")[1]
        cases = [
            ({"mode.service": "empty"}, lambda b: self.assertEqual(b, b"")),
            ({"mode.service": "malformed"},
             lambda b: (self.assertTrue(b.startswith(b"{")),
                        self.assertRaises(ValueError, json.loads, b))),
            ({"mode.service": "html"}, lambda b: self.assertTrue(b.startswith(b"<html>"))),
            ({"trailer.service": "1"}, lambda b: self.assertEqual(b, service + b"0\r\n\r\n")),
            ({"trailer.*": "0\r\nX"}, lambda b: self.assertEqual(b, service + b"0\r\nX")),
            ({"body.service": "{}", "trailer.service": "1"},
             lambda b: self.assertEqual(b, b"{}0\r\n\r\n")),
        ]
        for switches, check in cases:
            with self.subTest(switches=switches):
                self.control("reset", only="switches")
                self.control("set", post=switches)
                check(self.get("/service.php")[1])

    def test_http_status_drop_and_delay(self):
        self.control("set", **{"http.service": "404"})
        status, body = self.get("/service.php")
        self.assertEqual(status, 404)
        self.assertIn(b"services", body)

        self.control("set", **{"mode.probe": "drop"})
        with self.assertRaises(http.client.RemoteDisconnected):
            self.get("/probe.html")
        self.assertEqual(self.log()[-1]["http_status"], 0)

        self.control("set", **{"delay.*": "0.6", "delay.service": "0"})
        began = time.time()
        self.get("/images/group1.png")
        self.assertGreaterEqual(time.time() - began, 0.6)
        began = time.time()
        self.get("/service.php")
        self.assertLess(time.time() - began, 0.5)
        with self.assertRaises(TimeoutError):  # the client gives up before the answer
            self.get("/images/group1.png", timeout=0.2)

    def test_trickle_sends_the_head_at_once_then_a_byte_at_a_time(self):
        self.control("set", **{"trickle.image": "0.3"})
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        began = time.time()
        connection.request("GET", "/images/group1.png")
        answer = connection.getresponse()
        self.assertEqual(answer.status, 200)
        self.assertLess(time.time() - began, 0.25)
        self.assertEqual(len(answer.read(2)), 2)
        self.assertGreaterEqual(time.time() - began, 0.55)
        connection.close()  # a client that gives up costs the service nothing more
        self.assertEqual(self.get("/service.php")[0], 200)

    def test_escape_forms(self):
        status, body = self.get("//service.php")
        self.assertIn(b'"srvname":"\\u6708\\u4ed8', body)
        self.assertEqual(json.loads(body)["services"][0]["srvname"], "月付套餐")
        self.control("set", escape="text")
        status, body = self.get("//service.php")
        self.assertIn(b'"srvname":"\\\\u6708\\\\u4ed8', body)

    def test_bad_switches_are_refused(self):
        for args in ({"mode.service": "slow"}, {"delay.nowhere": "1"}, {"colour": "red"},
                     {"delay.login": "-1"}):
            with self.subTest(args=args):
                self.assertIn("error", self.control("set", expect=400, **args))

    def test_reset_restores_switches_accounts_and_log(self):
        self.control("set", **{"mode.*": "empty"})
        self.control("account", userid="extra", pwd="pw", isvip="0", availabletraffic="5")
        self.assertEqual(self.get("/service.php")[1], b"")
        self.control("reset")
        self.assertEqual(self.log(), [])
        self.assertTrue(self.get("/service.php")[1])
        users = [a["userid"] for a in self.control("state")["accounts"]]
        self.assertNotIn("extra", users)

    def test_log_is_read_in_parts_and_cleared(self):
        self.get("//service.php")
        mark = self.control("log")["next"]
        self.get("/probe.html")
        self.get("/nowhere.php?x=1")
        self.assertEqual([e["endpoint"] for e in self.log(since=mark)], ["probe", "unknown"])
        self.assertEqual([e["query"] for e in self.log(endpoint="unknown")], ["x=1"])
        self.control("log/clear", port=self.backup)  # control works on either port
        self.assertEqual(self.log(), [])


class ScriptTest(unittest.TestCase):
    def test_accounts_file_keeps_a_registered_device_between_runs(self):
        cipher = TextCipher(KEY, KEY)

        def ask(port, endpoint, query):
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/%s?secret=%s" % (endpoint, cipher.encrypt_hex(query)))
            body = json.loads(conn.getresponse().read())
            conn.close()
            return body

        with tempfile.TemporaryDirectory() as d:
            accounts = os.path.join(d, "accounts.json")
            signed_in = []
            for run in range(2):
                subprocess.run([os.path.join(HERE, "start"), d, "--port", "0", "--backup-port", "0",
                                "--accounts-file", accounts], check=True, capture_output=True, timeout=30)
                with open(os.path.join(d, "devservice.ready")) as f:
                    port = json.load(f)["port"]
                if run == 0:
                    registered = ask(port, "login/encregister.php",
                                     "once=%s&keychain=00E04C680001vexa&platform=2&encode=1" % once_now())
                    info = registered["info"]
                    userid = cipher.decrypt_hex(info["userid"]).decode()
                    pwd = cipher.decrypt_hex(info["password"]).decode()
                signed_in.append(ask(port, "login/enclogin.php", "userid=%s&pwd=%s&version=1.15&once=%s&encode=1"
                                     % (userid, pwd, once_now()))["status"])
                subprocess.run([os.path.join(HERE, "stop"), d], check=True, timeout=30)
            self.assertEqual(signed_in, [1, 1])

    def test_start_waits_for_both_ports_and_stop_ends_the_process(self):
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([os.path.join(HERE, "start"), d, "--port", "0", "--backup-port", "0"],
                           check=True, capture_output=True, timeout=30)
            with open(os.path.join(d, "devservice.pid")) as f:
                pid = int(f.read())
            with open(os.path.join(d, "devservice.ready")) as f:
                info = json.load(f)
            for port in (info["port"], info["backup_port"]):
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                conn.request("GET", "/_control/ping")
                self.assertEqual(conn.getresponse().status, 200)
                conn.close()
            subprocess.run([os.path.join(HERE, "stop"), d], check=True, timeout=30)
            self.assertFalse(os.path.exists(os.path.join(d, "devservice.pid")))
            try:  # gone, or exited and not yet reaped by its adoptive parent
                with open("/proc/%d/stat" % pid) as f:
                    self.assertEqual(f.read().rsplit(") ", 1)[1][0], "Z")
            except FileNotFoundError:
                pass
            with self.assertRaises(ConnectionRefusedError):
                http.client.HTTPConnection("127.0.0.1", info["port"], timeout=5).connect()


if __name__ == "__main__":
    unittest.main()
