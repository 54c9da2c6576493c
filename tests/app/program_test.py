#!/usr/bin/python3
"""VexaVPN.exe end to end, used as a person uses it (the tour's own steps): it starts,
signs in with a typed account, a server group is chosen in the server list, connect; a
page on a local web server comes through the system proxy that the prefix's registry then
holds, carried by the agent and the ss-server; the account panel shows the traffic
counted; rule mode keeps loopback pages off the server; disconnect, close: the proxy is
off and the agent has ended. A screenshot of each state goes to --shots.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "drive"))
from driver import Driver  # noqa: E402
from peers import PAGE_BYTES, PAGE_TITLE, PageServer, service_control  # noqa: E402
from tour import DEMO_ACCOUNT, DEMO_TRAFFIC, Tour, add_demo_account  # noqa: E402

PROXY_TYPE_PROXY = 2
WINE_SERVER = os.path.join(ROOT, "scripts", "wine-server")


class Args:
    pass


def connections_to(ss_log, target):
    with open(ss_log, errors="replace") as f:
        return len(re.findall(r"connect to %s\b" % re.escape(target), f.read()))


class ProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([WINE_SERVER, "start", "--prefix", Args.prefix], check=True,
                       env=dict(os.environ, DISPLAY=Args.display))

    @classmethod
    def tearDownClass(cls):
        subprocess.run([WINE_SERVER, "stop", "--prefix", Args.prefix])

    def setUp(self):
        service_control("reset")
        add_demo_account()
        # The traffic reaches the service every 2 s instead of every minute.
        service_control("set", uploadinterval="2")
        self.page = PageServer()
        self.addCleanup(self.page.stop)
        shutil.rmtree(Args.shots, ignore_errors=True)
        self.driver = Driver(Args.build, Args.prefix, Args.display, desktop="VexaProgramTest")
        self.tour = Tour(self.driver, os.path.join(Args.build, "ui", "VexaVPN.exe"), Args.shots,
                         say=lambda *_: None)
        self.addCleanup(self.tour.stop)

    def assert_proxy_off(self):
        proxy = self.driver.proxy()
        self.assertEqual(proxy["ProxyEnable"], "0", proxy)
        self.assertFalse(int(proxy.get("OptionFlags", "0")) & PROXY_TYPE_PROXY, proxy)

    def test_sign_in_connect_browse_disconnect_close(self):
        t, page = self.tour, self.page
        t.start()
        t.wait_start_settled()
        t.sign_in()
        self.assertEqual(t.traffic_left_mb(), DEMO_TRAFFIC // 2 ** 20)

        self.assertEqual(t.choose_group(0), "香港")
        t.set_mode(global_mode=True)
        t.connect()
        # The system proxy points at the agent.
        proxy = self.driver.proxy()
        self.assertIn("127.0.0.1:10801", (proxy.get("OptionServer"), proxy["ProxyServer"]))
        self.assertTrue(int(proxy.get("OptionFlags", "0")) & PROXY_TYPE_PROXY or proxy["ProxyEnable"] == "1",
                        proxy)

        # Global mode: the page travels through the agent and the ss-server.
        before = connections_to(Args.ss_log, page.host_port)
        status, size, first_line = t.fetch(page.url)
        self.assertEqual((status, size), (200, PAGE_BYTES))
        self.assertTrue(first_line.startswith(PAGE_TITLE.decode()), first_line)
        self.assertEqual(page.served, ["/page.html"])
        self.assertEqual(connections_to(Args.ss_log, page.host_port), before + 1)
        # The service counts the traffic the program reports, and the account panel shows it.
        left = t.wait_traffic_below(DEMO_TRAFFIC // 2 ** 20)
        self.assertLessEqual(left, (DEMO_TRAFFIC - PAGE_BYTES) // 2 ** 20)

        # Rule mode sends loopback addresses straight from the agent, past the server.
        t.set_mode(global_mode=False)
        status, size, _ = t.fetch(page.url)
        self.assertEqual((status, size), (200, PAGE_BYTES))
        self.assertEqual(len(page.served), 2)
        self.assertEqual(connections_to(Args.ss_log, page.host_port), before + 1)

        t.disconnect()
        self.assert_proxy_off()
        t.close()
        running = self.driver.running()
        self.assertNotIn("VexaVPN.exe", running)
        self.assertNotIn("vpnagent.exe", running)
        self.assert_proxy_off()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--build", "--prefix", "--display", "--ss-log", "--shots"):
        parser.add_argument(name, required=True)
    args, rest = parser.parse_known_args()
    Args.build, Args.prefix, Args.display = args.build, args.prefix, args.display
    Args.ss_log, Args.shots = args.ss_log, args.shots
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
