#!/usr/bin/python3
"""VexaVPN.exe end to end, used as a person uses it (the tour's own steps): it starts,
signs in with a typed account, a server group is chosen in the server list, connect; a
page on a local web server comes through the system proxy that the prefix's registry then
holds, carried by the agent and the ss-server; the account panel shows the traffic
counted; rule mode keeps loopback pages off the server; disconnect, and the service
hears of the end once and of that connection no more; close: the proxy is off and the
agent has ended. And the bad days: a server that does not answer, an answer that comes
after the user gave up, a connection ended before the service answered its start,
servers that name another local port, the agent ending while connected; and every way the
program ends while connected (Escape, Alt+F4, the taskbar's close, the end of the Windows
session, a close while the service is slow or silent, a start again at once). A
screenshot of each state goes to --shots.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "drive"))
from driver import Driver  # noqa: E402
from peers import PAGE_BYTES, PAGE_TITLE, PageServer, SlowServer, service_control  # noqa: E402
from program_layout import CONNECT_FAILED, CONNECTING, IDLE, MAIN, Main, connected  # noqa: E402
from program_layout import LOGIN, SERVERS, Control, Login, Servers  # noqa: E402
from tour import DEMO_ACCOUNT, DEMO_PASSWORD, DEMO_TRAFFIC, Tour, add_demo_account  # noqa: E402

PROXY_TYPE_PROXY = 2
# A server port whose connections are not answered, and a local port of the servers'
# own instead of the configured 10801.
SLOW_SS_PORT = 18399
OWN_LOCAL_PORT = 18433
WINE_SERVER = os.path.join(ROOT, "scripts", "wine-server")
# What the taskbar's close posts.
WM_SYSCOMMAND, SC_CLOSE = 0x0112, 0xF060
# A proxy of the user's own, which must be back once ours goes off (never used to fetch).
USERS_PROXY = "127.0.0.1:3128"


class Args:
    pass


def connections_to(ss_log, target):
    with open(ss_log, errors="replace") as f:
        return len(re.findall(r"connect to %s\b" % re.escape(target), f.read()))


# The windows a small screen's test opens, by ids of their own controls, and what it clicks.
CHANGE_PASSWORD = "1016,1007,1019"
SERVICES = "1036,1038,1043"
RECORDS = "1096,1100,1098"
CHANGE_PASSWORD_LINK = Control(1018, 67, 667)
BUY_LINK = Control(1025, 65, 439)          # in the account panel
RECORDS_LINK = Control(1036, 282, 52)
BACK = Control(1022, 23, 18)
TASKBAR = 40


class SmallScreen:
    """An X screen of its own size, on a display number Xvfb finds free (-displayfd), with
    a taskbar's height at its bottom kept out of the work area (_NET_WORKAREA, which Wine
    reads as a window manager's). It does not reset when its last client goes, so that the
    work area stays."""

    def __init__(self, width, height):
        self.work = (0, 0, width, height - TASKBAR)
        ready, told = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(told), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-dpi", "96", "-noreset"], pass_fds=(told,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(told)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(ready, 16)
            if not part:
                self.stop()
                raise RuntimeError("Xvfb did not start")
            number += part
        os.close(ready)
        self.display = ":" + number.decode().strip()
        subprocess.run(["xprop", "-display", self.display, "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                        "_NET_WORKAREA", "%d, %d, %d, %d" % self.work], check=True)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def shown_windows(driver):
    """{frozenset of child ids: (left, top, right, bottom)} of the program's shown windows
    (its shadows, which hold no controls, left out)."""
    windows = {}
    for line in driver.run("windows"):
        m = re.match(r"\S+ shown \((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\) ex \S+ children ?(.*)$", line)
        if m and m.group(5).strip():
            ids = frozenset(int(i) for i in m.group(5).split())
            windows[ids] = tuple(int(m.group(i)) for i in range(1, 5))
    return windows


def place_of(driver, window):
    """The screen rectangle of the shown window holding the ids `window` ("1010,1002")."""
    wanted = {int(i) for i in window.split(",")}
    for ids, place in shown_windows(driver).items():
        if wanted <= ids:
            return place
    raise AssertionError("no window %s shows" % window)


def screen_pixels(display):
    """(width, rows of RGB bytes) of what the X screen shows."""
    ppm = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"], check=True,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60).stdout
    fields = ppm.split(maxsplit=4)  # P6, width, height, maximum, pixels
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return width, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def ink_columns(screen, left, top, width, height):
    """How many pixel columns of the box hold a pixel dark enough to be text (a channel
    below 0xC0; pure black is a window not painted yet). A caret is a column or two."""
    _, rows = screen
    columns = set()
    for row in rows[top:top + height]:
        for x in range(left, left + width):
            r, g, b = row[3 * x:3 * x + 3]
            if min(r, g, b) < 0xC0 and (r, g, b) != (0, 0, 0):
                columns.add(x)
    return len(columns)


def drawn_texts(test, tour, window, ids, shot, least=8):
    """Each control of `ids` in the window: its text, read from the control, is drawn on
    the screen where it stands, in at least `least` columns of a screenshot (a field's six
    or more characters cover many; a caret one or two). Returns the texts."""
    driver = tour.driver
    tour.shot(shot)
    left, top, _, _ = place_of(driver, window)
    screen = screen_pixels(driver.env["DISPLAY"])
    texts = {}
    for cid, x, y, w, h, visible, _, text in driver.controls(window):
        if cid not in ids or not visible:
            continue
        texts[cid] = text
        with test.subTest(shot=shot, control=cid, text=text):
            test.assertTrue(text, "the control holds no text")
            test.assertGreaterEqual(ink_columns(screen, left + x, top + y, w, h), least, "not drawn")
    return texts


def assert_windows_on_the_screen(test, driver, work, step):
    for ids, (left, top, right, bottom) in shown_windows(driver).items():
        with test.subTest(step=step, window=sorted(ids)[:4]):
            test.assertGreaterEqual(left, work[0])
            test.assertGreaterEqual(top, work[1])
            test.assertLessEqual(right, work[2])
            test.assertLessEqual(bottom, work[3])


def windows_on_a_small_screen(test, width, height):
    """The program on a screen of that size with a taskbar: every window it shows lies in
    the work area; the main window opens where the centred login window stood, moved up
    only as far as it must; and what the fields and the page number hold is drawn."""
    screen = SmallScreen(width, height)
    test.addCleanup(screen.stop)
    # The prefix's server takes the screen's size from the display it is started with.
    subprocess.run([WINE_SERVER, "stop", "--prefix", Args.prefix])
    test.addCleanup(subprocess.run, [WINE_SERVER, "start", "--prefix", Args.prefix],
                    env=dict(os.environ, DISPLAY=Args.display))
    test.addCleanup(subprocess.run, [WINE_SERVER, "stop", "--prefix", Args.prefix])
    subprocess.run([WINE_SERVER, "start", "--prefix", Args.prefix], check=True,
                   env=dict(os.environ, DISPLAY=screen.display))
    drive = Driver(Args.build, Args.prefix, screen.display, desktop="VexaSmallScreen")
    t = Tour(drive, os.path.join(Args.build, "ui", "VexaVPN.exe"), os.path.join(Args.shots, "%dx%d" % (width, height)),
             say=lambda *_: None)
    test.addCleanup(t.stop)
    work = screen.work

    # The login window starts centred; the main window opens where it stood, moved up just
    # far enough for its bottom to meet the taskbar.
    left = (work[2] - work[0] - 322) // 2
    main = (left, work[3] - 715, left + 322, work[3])
    t.start()
    assert_windows_on_the_screen(test, drive, work, "started")
    t.wait_start_settled()
    if t.shows(MAIN):
        test.assertEqual(place_of(drive, MAIN), main, "the main window's place")
        assert_windows_on_the_screen(test, drive, work, "signed in by itself")
        drive.click(MAIN, Main.SWITCH_ACCOUNT)
        drive.wait(LOGIN)
        # The login window opens where the main window stood.
        test.assertEqual(place_of(drive, LOGIN)[:2], main[:2])
        texts = drawn_texts(test, t, LOGIN, {Login.ACCOUNT.id, Login.PASSWORD.id}, "switched-account")
        test.assertEqual(len(texts), 2, texts)
    assert_windows_on_the_screen(test, drive, work, "login window")

    t.sign_in()
    test.assertEqual(place_of(drive, MAIN), main, "the main window's place")
    assert_windows_on_the_screen(test, drive, work, "signed in")
    drive.click(MAIN, Main.GROUP)
    drive.wait(SERVERS)
    assert_windows_on_the_screen(test, drive, work, "server list")
    drive.click(SERVERS, Servers.BACK)
    drive.wait(MAIN)

    drive.click(MAIN, CHANGE_PASSWORD_LINK)
    drive.wait(CHANGE_PASSWORD)
    assert_windows_on_the_screen(test, drive, work, "change password")
    texts = drawn_texts(test, t, CHANGE_PASSWORD, {1016}, "change-password")
    test.assertEqual(texts, {1016: DEMO_PASSWORD})
    drive.click(CHANGE_PASSWORD, BACK)
    drive.wait(MAIN)

    drive.click(MAIN, BUY_LINK)
    drive.wait(SERVICES)
    assert_windows_on_the_screen(test, drive, work, "service packages")
    drive.click(SERVICES, RECORDS_LINK)
    drive.wait(RECORDS)
    assert_windows_on_the_screen(test, drive, work, "purchase records")
    texts = drawn_texts(test, t, RECORDS, {1100}, "purchase-records", least=1)  # one digit
    test.assertEqual(texts, {1100: "0"})  # the demo account has bought nothing
    drive.click(RECORDS, BACK)
    drive.wait(SERVICES)
    drive.click(SERVICES, BACK)
    drive.wait(MAIN)
    assert_windows_on_the_screen(test, drive, work, "back to the main window")
    t.close()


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

    def assert_proxy_on(self, port):
        proxy = self.driver.proxy()
        self.assertIn("127.0.0.1:%d" % port, (proxy.get("OptionServer"), proxy["ProxyServer"]))
        self.assertTrue(int(proxy.get("OptionFlags", "0")) & PROXY_TYPE_PROXY or proxy["ProxyEnable"] == "1",
                        proxy)

    def state(self):
        return self.driver.text(MAIN, Main.STATE)

    def agent_log(self):
        """The agent's own log in the program's working folder."""
        text = ""
        for path in glob.glob(os.path.join(Args.prefix, "drive_c", "users", "*", "**", "vpnagent-*.log"),
                              recursive=True):
            with open(path, errors="replace") as f:
                text += f.read()
        return text

    def start_signed_in(self, global_mode):
        t = self.tour
        t.start()
        t.wait_start_settled()
        t.sign_in()
        self.assertEqual(t.choose_group(0), "香港")
        t.set_mode(global_mode=global_mode)

    def fetch_through_the_server(self):
        before = connections_to(Args.ss_log, self.page.host_port)
        status, size, _ = self.tour.fetch(self.page.url)
        self.assertEqual((status, size), (200, PAGE_BYTES))
        self.assertEqual(connections_to(Args.ss_log, self.page.host_port), before + 1)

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
        reports = self.assert_the_end_was_reported_once()
        self.end_a_connection_before_the_service_answers(reports)
        t.close()
        running = self.driver.running()
        self.assertNotIn("VexaVPN.exe", running)
        self.assertNotIn("vpnagent.exe", running)
        self.assert_proxy_off()


    def test_windows_stay_on_a_1366_by_768_screen(self):
        windows_on_a_small_screen(self, 1366, 768)

    def test_windows_stay_on_a_1024_by_768_screen(self):
        windows_on_a_small_screen(self, 1024, 768)

    def test_a_server_that_does_not_answer(self):
        """Given up after 5 s with the tips line saying so and ours off; then connect and
        cancel at once, and the agent's late answer (its server answers after the cancel)
        moves nothing."""
        slow = SlowServer(SLOW_SS_PORT)
        self.addCleanup(slow.stop)
        service_control("set", ssport=str(SLOW_SS_PORT))
        t, drive = self.tour, self.driver
        self.start_signed_in(global_mode=True)

        drive.click(MAIN, Main.CONNECT, until=(Main.STATE, CONNECTING))
        self.assert_proxy_off()  # nobody serves our port yet
        drive.wait_text(MAIN, Main.STATE, IDLE, 15000)
        t.shot("given-up")
        self.assertEqual(drive.text(MAIN, Main.TIPS), CONNECT_FAILED)
        self.assert_proxy_off()

        # The next click connects; a second click at once ends the attempt, and then the
        # server lets the agent's connect through: its "running" comes after the end. The
        # connect is retried at 1 and 3 s, so the answer comes only when both clicks are in
        # by then; on a slow day the attempt is made again.
        slow.stop()
        for _ in range(3):
            slow = SlowServer(SLOW_SS_PORT)
            self.addCleanup(slow.stop)
            served_before = self.agent_log().count("serving on")
            drive.click(MAIN, Main.CONNECT)
            time.sleep(0.6)  # not a double click, which the button does not take
            drive.click(MAIN, Main.CONNECT)
            slow.release()
            drive.wait_text(MAIN, Main.STATE, IDLE, 5000)
            deadline = time.time() + 8
            while self.agent_log().count("serving on") == served_before and time.time() < deadline:
                time.sleep(0.2)
            if self.agent_log().count("serving on") > served_before:
                break
        else:
            self.fail("the agent's server never answered after the end")
        time.sleep(2)
        t.shot("late-answer-ignored")
        self.assertEqual(self.state(), IDLE)
        self.assert_proxy_off()
        t.close()
        self.assert_proxy_off()

    def assert_the_end_was_reported_once(self):
        """The connection just ended, on a traffic plan: the service got its traffic reports
        while it was up, then one disconnect report and one final traffic report, and
        nothing of it later."""
        last = self.wait_connection(lambda c: c["stopped"], "the connection was not reported ended")
        self.assertTrue(last["reports"], last)
        time.sleep(0.5)  # the final traffic report follows the disconnect report
        reports = len(self.connections()[-1]["reports"])
        time.sleep(5)  # more than two upload intervals
        self.assertEqual(len(self.connections()[-1]["reports"]), reports, "reports after the end")
        return reports

    def end_a_connection_before_the_service_answers(self, reports):
        """A connect ended 0.6 s in, while the service answers connect reports 2 s late:
        that connection, too, is reported ended, by its own id, and the one before it hears
        nothing more."""
        drive = self.driver
        service_control("set", **{"delay.startvpn": "2"})
        for _ in range(3):
            drive.click(MAIN, Main.CONNECT)
            time.sleep(0.6)  # not a double click, which the button does not take
            drive.click(MAIN, Main.CONNECT, until=(Main.STATE, IDLE))
            ended = time.time()
            self.assert_proxy_off()
            # Ended before the answer (a slow day may take longer: once more).
            if ended < service_control("log", endpoint="startvpn")["entries"][-1]["time"] + 2:
                break
        else:
            self.fail("the connection never ended before the service answered")
        time.sleep(4)  # the late answer, and what follows it
        self.tour.shot("ended-before-the-answer")
        connections = self.connections()
        self.assertEqual(len(connections[0]["reports"]), reports, "reports after the end")
        for c in connections:
            self.assertTrue(c["stopped"], c)
        stops = [dict(e["params"])["radacctid"] for e in service_control("log", endpoint="stopvpn")["entries"]]
        self.assertEqual(stops, [str(c["radacctid"]) for c in connections])
        self.assertEqual(self.state(), IDLE)

    def assert_each_end_reported_once(self):
        """Every connection the service numbered is stopped; the disconnect reports name
        each once, in order, and each is followed by that connection's final traffic
        report."""
        connections = self.connections()
        for c in connections:
            self.assertTrue(c["stopped"], c)
        stops = service_control("log", endpoint="stopvpn")["entries"]
        self.assertEqual([dict(e["params"])["radacctid"] for e in stops], [str(c["radacctid"]) for c in connections])
        traffic = service_control("log", endpoint="uploaddata")["entries"]
        for stop in stops:
            ident = dict(stop["params"])["radacctid"]
            self.assertTrue(any(e["seq"] > stop["seq"] and dict(e["params"])["radacctid"] == ident for e in traffic),
                            "no final traffic report of %s" % ident)

    def connect_with_traffic(self):
        """Connect in global mode, fetch a page through the server, and wait until the
        service has had a traffic report of the new connection (so that its end has a
        final one)."""
        since = service_control("log")["next"]
        self.tour.set_mode(global_mode=True)
        self.tour.connect()
        self.fetch_through_the_server()
        deadline = time.time() + 15
        while not service_control("log", endpoint="uploaddata", since=since)["entries"]:
            self.assertLess(time.time(), deadline, "no traffic report was made")
            time.sleep(0.1)

    def start_connected(self):
        """A start that signs in by itself with the stored account and group, then connect."""
        self.tour.start()
        self.assertIsNone(self.tour.wait_start_settled())
        self.connect_with_traffic()

    def close_and_time(self, close):
        """Closes the program with `close` while connected: ours must be off as soon as the
        main window is gone, which must be at once. The seconds from the close to the
        program's end."""
        first = self.tour.process
        closed = time.time()
        close()
        self.assertLess(self.driver.wait_gone(MAIN, 3000), 1000, "the windows went late")
        self.assert_proxy_off()
        first.wait(20)
        return time.time() - closed

    def test_every_way_to_close_ends_the_connection(self):
        """Escape, Alt+F4 and the taskbar's close on the main window while connected end the
        program as its close button does: ours off, the agent ended, and the service told of
        the end once."""
        drive = self.driver
        ways = (("escape", lambda: drive.key(MAIN, "escape")),
                ("alt-f4", lambda: drive.key(MAIN, "alt+f4")),
                ("taskbar-close", lambda: drive.post(MAIN, WM_SYSCOMMAND, SC_CLOSE)))
        self.start_signed_in(global_mode=True)
        self.connect_with_traffic()
        for i, (name, close) in enumerate(ways):
            with self.subTest(name):
                if i:
                    self.start_connected()
                self.assertLess(self.close_and_time(close), 10)
                self.tour.shot("closed-" + name)
                self.assertNotIn("vpnagent.exe", drive.running())
        self.assert_each_end_reported_once()

    def test_a_close_while_the_service_is_slow_then_silent(self):
        """A close while a traffic report waits 3 s for its answer: the windows go and ours
        is off at once, and the program ends once the connection's last reports are
        answered. A start half a second after the close shows its window, once the first
        copy has ended. Then the service stops answering: a close still ends the program
        within 10 s."""
        t, drive = self.tour, self.driver
        self.start_signed_in(global_mode=True)
        self.connect_with_traffic()
        # The next traffic report is answered 3 s late: the close comes while it waits.
        service_control("set", **{"delay.uploaddata": "3"})
        since = service_control("log")["next"]
        while not service_control("log", endpoint="uploaddata", since=since)["entries"]:
            time.sleep(0.1)
        first = t.process
        closed = time.time()
        drive.click(MAIN, Main.CLOSE)
        self.assertLess(drive.wait_gone(MAIN, 3000), 1000, "the windows went late")
        self.assert_proxy_off()
        time.sleep(max(0.0, closed + 0.5 - time.time()))
        self.assertIsNone(first.poll(), "the first copy ended before its reports were answered")
        t.start()  # the new copy's window shows
        first.wait(5)
        self.assertGreater(time.time() - closed, 3, "the last reports were not waited for")
        self.assert_each_end_reported_once()

        t.wait_start_settled()
        t.sign_in()
        t.choose_group(0)
        self.connect_with_traffic()
        service_control("set", **{"delay.stopvpn": "30", "delay.uploaddata": "30"})
        self.assertLess(self.close_and_time(lambda: drive.click(MAIN, Main.CLOSE)), 10)
        self.assertNotIn("vpnagent.exe", drive.running())

    def connect_while_the_pictures_trickle(self):
        """Signed in and connected while the server groups' pictures still come from a
        host that sends their head at once and then a byte every 2 s: none is in the
        program's download folder yet, so the first sign-in asks for them."""
        for path in glob.glob(os.path.join(Args.prefix, "drive_c", "users", "*", "Temp", "VexaVPN", "tempcache",
                                           "*")):
            os.remove(path)
        service_control("set", **{"trickle.image": "2"})
        self.start_signed_in(global_mode=True)
        deadline = time.time() + 30
        while not service_control("log", endpoint="image")["entries"]:
            self.assertLess(time.time(), deadline, "the pictures were never asked for")
            time.sleep(0.2)
        self.connect_with_traffic()

    def test_a_close_while_a_picture_trickles_then_a_start_at_once(self):
        """A close while connected and while the pictures trickle in: the program is gone
        within 10 s all the same. A start half a second after the close shows its window
        only once the first copy has ended; connected in it, nothing of the first copy's
        end touches it: ours stays on, its window says connected and pages go through its
        agent."""
        t, drive = self.tour, self.driver
        self.connect_while_the_pictures_trickle()
        first = t.process
        ended = []
        closed = time.time()
        drive.click(MAIN, Main.CLOSE)
        threading.Thread(target=lambda: (first.wait(60), ended.append(time.time())), daemon=True).start()
        self.assertLess(drive.wait_gone(MAIN, 3000), 1000, "the windows went late")
        self.assert_proxy_off()
        time.sleep(max(0.0, closed + 0.5 - time.time()))
        t.start()  # returns once the new copy's login window shows
        shown = time.time()
        self.assertTrue(ended, "the new copy showed its window beside the ending one")
        self.assertLess(ended[0] - closed, 10, "the end was not bounded")
        self.assertLess(ended[0], shown)
        self.assert_each_end_reported_once()

        self.assertIsNone(t.wait_start_settled())
        self.connect_with_traffic()
        time.sleep(3)
        self.assert_proxy_on(10801)
        self.assertEqual(self.state(), connected(10801))
        self.fetch_through_the_server()
        t.close()
        self.assert_proxy_off()

    def test_the_end_of_the_session_during_a_close(self):
        """The session ends a second after a close while connected, with a picture still
        trickling in: the end of the session is not held up, and the program ends as a
        close ends it."""
        t, drive = self.tour, self.driver
        self.connect_while_the_pictures_trickle()
        first = t.process
        drive.click(MAIN, Main.CLOSE)
        time.sleep(1)
        began = time.time()
        drive.end_session()
        self.assertLess(time.time() - began, 5, "the end of the session was held up")
        first.wait(5)
        self.assert_proxy_off()
        self.assertNotIn("vpnagent.exe", drive.running())
        self.assert_each_end_reported_once()

    def test_the_end_of_the_session_while_connected(self):
        """Windows ends the session (shut-down, restart, sign-out) while connected, as Wine
        sends it: ours goes off with the user's own proxy back, the agent ends, the service
        hears of the end, and the program is gone when the end of the session is done."""
        drive = self.driver
        drive.set_users_proxy(USERS_PROXY)
        self.addCleanup(drive.set_users_proxy, None)
        self.start_signed_in(global_mode=True)
        self.connect_with_traffic()
        self.assert_proxy_on(10801)
        drive.end_session()
        self.tour.process.wait(5)
        proxy = drive.proxy()
        self.assertEqual((proxy["ProxyEnable"], proxy["ProxyServer"]), ("1", USERS_PROXY), proxy)
        self.assertNotIn("vpnagent.exe", drive.running())
        self.assert_each_end_reported_once()

    def connections(self):
        return service_control("state")["connections"]

    def wait_connection(self, condition, failure, timeout_s=20):
        """The latest connection the service numbered, once it meets `condition`."""
        deadline = time.time() + timeout_s
        while time.time() < deadline:
            connections = self.connections()
            if connections and condition(connections[-1]):
                return connections[-1]
            time.sleep(0.2)
        self.fail("%s: %s" % (failure, self.connections()))

    def test_another_local_port_and_the_agent_ending(self):
        """Servers that name a local port of their own: the agent, the system proxy and the
        state line use it. The agent ended while connected, disconnect at once: idle, ours
        off, and the next click connects. Left alone after its end, the agent started again
        serves the server again in the mode in force."""
        service_control("set", localport=str(OWN_LOCAL_PORT))
        t, drive = self.tour, self.driver
        self.start_signed_in(global_mode=True)
        shown = connected(OWN_LOCAL_PORT)

        t.connect(shows=shown)
        self.assert_proxy_on(OWN_LOCAL_PORT)
        self.fetch_through_the_server()

        drive.end("vpnagent.exe")
        drive.click(MAIN, Main.CONNECT, until=(Main.STATE, IDLE), timeout_ms=15000)
        t.shot("agent-ended-disconnected")
        self.assert_proxy_off()
        t.connect(shows=shown)
        self.assert_proxy_on(OWN_LOCAL_PORT)
        self.fetch_through_the_server()

        # Left alone: back to connected, global mode still (the page goes through the server).
        drive.end("vpnagent.exe")
        drive.wait_text(MAIN, Main.STATE, CONNECTING, 10000)
        drive.wait_text(MAIN, Main.STATE, shown, 30000)
        t.shot("agent-back")
        self.assert_proxy_on(OWN_LOCAL_PORT)
        self.fetch_through_the_server()

        t.disconnect()
        self.assert_proxy_off()
        t.close()
        self.assertNotIn("vpnagent.exe", drive.running())

    def test_a_mode_change_reaches_a_kept_connection(self):
        """A browser-like client holds a kept-alive connection to the program's proxy and a
        CONNECT tunnel, both opened in rule mode, where loopback pages go straight from the
        agent. A click on 全局: the tunnel is closed at once and the kept connection's next
        request goes through the server; back to PAC, the next one goes straight again."""
        import socket
        sys.path.insert(0, os.path.join(ROOT, "tests", "agent"))
        import agent_harness as h  # the agent tests' kept-alive origin and client
        host, origin_port, echo_port = "127.0.0.8", 18091, 18092
        origin = h.Origin(origin_port, host=host)
        self.addCleanup(origin.close)
        echo = h.HoldingServer(echo_port, echo=True, host=host)
        self.addCleanup(echo.close)
        t = self.tour
        self.start_signed_in(global_mode=False)
        t.connect()
        page = "http://%s:%d" % (host, origin_port)
        through_server = lambda: connections_to(Args.ss_log, "%s:%d" % (host, origin_port))  # noqa: E731
        before = through_server()

        kept = h.KeptClient(10801)
        self.addCleanup(kept.close)
        self.assertEqual(kept.get(page + "/one")[0], 200)
        tunnel = socket.create_connection(("127.0.0.1", 10801), timeout=10)
        self.addCleanup(tunnel.close)
        tunnel.sendall(b"CONNECT %s:%d HTTP/1.1\r\n\r\n" % (host.encode(), echo_port))
        self.assertTrue(h.recv_exactly(tunnel, 39).startswith(b"HTTP/1.1 200"))
        tunnel.sendall(b"x")
        self.assertEqual(h.recv_exactly(tunnel, 1), b"x")
        self.assertEqual(through_server(), before, "rule mode sent a loopback page through the server")

        def choose(global_mode):
            said = "global mode" if global_mode else "rule-based mode"
            count = self.agent_log().count(said)
            t.set_mode(global_mode=global_mode)
            deadline = time.time() + 10
            while self.agent_log().count(said) == count:
                self.assertLess(time.time(), deadline, "the agent never heard of the mode")
                time.sleep(0.1)
            time.sleep(0.3)  # from the link to the connections

        choose(global_mode=True)
        self.assertIsNotNone(h.seconds_until_closed(tunnel, 3), "the tunnel kept its straight way in global mode")
        self.assertEqual(kept.get(page + "/two")[0], 200)
        self.assertEqual(through_server(), before + 1, "the kept connection's request went straight in global mode")
        t.shot("kept-connection-through-the-server")
        choose(global_mode=False)
        self.assertEqual(kept.get(page + "/three")[0], 200)
        self.assertEqual(through_server(), before + 1)
        self.assertEqual([r["path"] for r in origin.requests], ["/one", "/two", "/three"])
        t.disconnect()
        t.close()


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
