"""The client used as a person uses it, one step a method, with a screenshot of each state:
start, sign in, choose a server group, pick the proxy mode, connect, fetch a page through
the system proxy, disconnect, close. The tour of scripts/run and the end-to-end test run
these same steps; a step that does not reach its state raises DriveError."""

import os
import subprocess
import time

from driver import DriveError
from program_layout import (CONNECTED, IDLE, LOGIN, MAIN, SERVERS, TRAFFIC_LEFT, Login, Main,
                            Servers)
from peers import service_control

# An account a person can type (the fields take digits only), on a plan limited by traffic,
# so the account panel shows the traffic left.
DEMO_ACCOUNT, DEMO_PASSWORD = "8000001", "800001"
DEMO_TRAFFIC = 512 * 1024 * 1024
ACCOUNT_PREFIX = "帳號："
SETTLE_S = 0.4
# What the login window's tip line says while it is still busy signing in.
PROGRESS_TIPS = {"正在加載用戶配置", "正在登錄...", "正在登陸...", "用戶信息加載...", "自動注冊並登陸..."}


def add_demo_account():
    service_control("account", userid=DEMO_ACCOUNT, pwd=DEMO_PASSWORD, limitexpiration="0",
                    availabletraffic=str(DEMO_TRAFFIC), isvip="0", srvid="3")


class Tour:
    def __init__(self, driver, program, shots, say=print):
        self.driver, self.program, self.shots, self.say = driver, program, shots, say
        self.process = None
        self.requests_before = 0
        self.taken = 0
        os.makedirs(shots, exist_ok=True)

    def shot(self, name):
        """A screenshot of the whole display into the shots folder, numbered in order,
        taken once the display has stopped changing (Wine paints on the X server a moment
        after a window shows or changes)."""
        picture = self._grab("ppm:-")
        for _ in range(10):
            time.sleep(SETTLE_S)
            again = self._grab("ppm:-")
            if again == picture:
                break
            picture = again
        self.taken += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.taken, name))
        self._grab(path)
        return path

    def _grab(self, target):
        return subprocess.run(["import", "-display", self.driver.env["DISPLAY"], "-window", "root", target],
                              check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=60).stdout

    # Steps --------------------------------------------------------------------------------

    def start(self):
        """Starts the program; returns once its login window shows."""
        self.requests_before = service_control("log")["next"]
        self.process = self.driver.launch(self.program)
        self.driver.wait(LOGIN, 90000)
        self.shot("started")

    def wait_start_settled(self, timeout_s=120, answer_s=10):
        """Until the program has signed in by itself (with the stored account, or the
        device's own on a first start) and shows its main window: returns None; or until
        its attempt was refused (a stored account the service no longer knows): returns
        the login window's tip line. A refusal is told by the tip, or by the main window
        not showing `answer_s` after the service saw the attempt."""
        deadline = time.time() + timeout_s
        asked_at = None
        tip = ""
        while time.time() < deadline:
            if self.shows(MAIN):
                self.shot("signed-in-by-itself")
                return None
            try:
                tip = self.driver.text(LOGIN, Login.TIP)
            except DriveError:
                tip = ""  # between windows
            if tip and tip not in PROGRESS_TIPS:
                break
            if asked_at is None and self._sign_in_asked():
                asked_at = time.time()
            if asked_at is not None and time.time() - asked_at > answer_s:
                break
            time.sleep(0.5)
        else:
            self.shot("no-sign-in")
            raise DriveError("the program neither signed in nor was refused (the tip line: %r)" % tip)
        self.shot("sign-in-refused")
        return tip

    def _sign_in_asked(self):
        entries = service_control("log", since=self.requests_before)["entries"]
        return any(e["endpoint"] in ("login", "register") for e in entries)

    def sign_in(self, account=DEMO_ACCOUNT, password=DEMO_PASSWORD):
        """Back to the login window when signed in, then types the account and signs in."""
        if self.shows(MAIN):
            self.driver.click(MAIN, Main.SWITCH_ACCOUNT)
            self.driver.wait(LOGIN)
        self.driver.click(LOGIN, Login.ACCOUNT)
        self.driver.type(account, replace=True)
        self.driver.click(LOGIN, Login.PASSWORD)
        self.driver.type(password, replace=True)
        self.shot("typed-account")
        self.driver.click(LOGIN, Login.SIGN_IN)
        self.driver.wait_text(MAIN, Main.ACCOUNT, ACCOUNT_PREFIX + account, 60000)
        self.shot("signed-in")

    def choose_group(self, row=0):
        """Opens the server list from the connection panel, chooses a row and goes back;
        returns the group name the panel then shows."""
        self.driver.click(MAIN, Main.GROUP)
        self.driver.wait(SERVERS)
        self.shot("server-list")
        self.driver.click(SERVERS, Servers.row(row))
        self.shot("group-marked")
        self.driver.click(SERVERS, Servers.BACK)
        self.driver.wait(MAIN)
        name = self.driver.text(MAIN, Main.GROUP)
        self.shot("group-chosen")
        return name

    def set_mode(self, global_mode):
        self.driver.click(MAIN, Main.GLOBAL if global_mode else Main.PAC)
        self.shot("mode-global" if global_mode else "mode-rules")

    def connect(self, timeout_ms=30000, shows=CONNECTED):
        """Presses connect; returns the milliseconds until the connected state shows."""
        ms = self.driver.click(MAIN, Main.CONNECT, until=(Main.STATE, shows), timeout_ms=timeout_ms)
        self.shot("connected")
        return ms

    def fetch(self, url):
        """A page through the system proxy, as the system's browser fetches it."""
        return self.driver.fetch(url)

    def traffic_left_mb(self):
        """The account panel's traffic left in MB, or None when it shows an expiry date."""
        if self.driver.text(MAIN, Main.TRAFFIC_LABEL) != TRAFFIC_LEFT:
            return None
        figure = self.driver.text(MAIN, Main.TRAFFIC)
        return int(figure[:-1]) if figure.endswith("M") and figure[:-1].isdigit() else None

    def wait_traffic_below(self, mb, timeout_s=90):
        """Until the account panel shows less traffic left than `mb` (the service counts
        the uploaded traffic; the panel follows at the next account check)."""
        deadline = time.time() + timeout_s
        while time.time() < deadline:
            left = self.traffic_left_mb()
            if left is not None and left < mb:
                self.shot("traffic-counted")
                return left
            time.sleep(1)
        raise DriveError("the traffic left stayed at %s M" % self.traffic_left_mb())

    def disconnect(self, timeout_ms=30000):
        ms = self.driver.click(MAIN, Main.CONNECT, until=(Main.STATE, IDLE), timeout_ms=timeout_ms)
        self.shot("disconnected")
        return ms

    def close(self, timeout_s=30):
        """The main window's close button; returns the program's exit code."""
        self.driver.click(MAIN, Main.CLOSE)
        return self.process.wait(timeout_s)

    # Ending ---------------------------------------------------------------------------------

    def shows(self, window):
        try:
            self.driver.wait(window, 0)
            return True
        except DriveError:
            return False

    def stop(self):
        """Ends the program if it still runs: its close button as a person would, then by
        force if it does not end."""
        if self.process is None or self.process.poll() is not None:
            return
        for window, button in ((MAIN, Main.CLOSE), (LOGIN, Login.CLOSE)):
            try:
                if self.shows(window):
                    self.driver.click(window, button)
                    self.process.wait(20)
                    return
            except (DriveError, subprocess.TimeoutExpired):
                continue
        try:
            self.driver.end("VexaVPN.exe", "vpnagent.exe")
        finally:
            self.process.kill()
            self.process.wait()
