#!/usr/bin/python3
"""Start-up, connection, idle CPU and memory of the client program under Wine, as medians
of several runs, against the development service and a loopback ss-server (ports 18000,
18001, 18388: run it where no tests run, e.g. in a network namespace of its own).

  start to visible login window, in a fresh prefix (the program's first start) and warm
  start to main window with a stored account
  login window to main window on a first start (the device registered), on a good day and
  with the first address service taking the request and never answering
  connect click to the connected state
  close button while connected to the program's end (its last reports sent), on a good
  day and with the service answering those reports 1 s late
  CPU of the program (and of its agent and the wineserver) over an idle spell after
  sign-in, and connected
  resident memory of the program and its agent, beside Wine's own notepad.exe started the
  same way in the same prefix (the 32-bit one for the win32 build), and where it lies
  the size of the program users download

    tools/bench/program_bench.py --build build/win32 [--runs 3] [--idle-seconds 60]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "drive"))
from driver import Driver  # noqa: E402
from peers import PrivateDisplay, ServicePeers, service_control  # noqa: E402
from program_layout import CONNECTED, IDLE, LOGIN, MAIN, Login, Main  # noqa: E402
from tour import Tour, add_demo_account  # noqa: E402
from resident_memory import print_side_by_side, resident_by_kind  # noqa: E402

WINE_SERVER = os.path.join(ROOT, "scripts", "wine-server")
TICKS = os.sysconf("SC_CLK_TCK")


def wine_processes(prefix):
    """Linux pid of each process of the prefix, by image name (and "wineserver")."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if ("WINEPREFIX=" + prefix).encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace")
        except OSError:
            continue
        name = argv0.replace("\\", "/").rsplit("/", 1)[-1]
        found[name] = int(pid)
    return found


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(") ", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def idle_cpu(prefix, seconds):
    """Per cent of one core each process used over `seconds` of doing nothing."""
    pids = wine_processes(prefix)
    watched = {name: pids[name] for name in ("VexaVPN.exe", "vpnagent.exe", "wineserver64") if name in pids}
    before = {name: cpu_seconds(pid) for name, pid in watched.items()}
    began = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - began
    return {name: 100 * (cpu_seconds(pid) - before[name]) / wall for name, pid in watched.items()}


# The goals the figures are held against (the program's own CPU in both idle states).
GOALS = {
    "connect click to connected state": 1000.0,
    "CPU idle after sign-in, VexaVPN.exe": 1.0,
    "CPU connected and idle, VexaVPN.exe": 1.0,
    "size of VexaVPN.exe": 4.0,
    "resident memory, VexaVPN.exe / notepad.exe": 2.0,
}


def is_32bit(program):
    """Whether a Windows program is a 32-bit (i386) one, from its PE header."""
    with open(program, "rb") as f:
        header = f.read(4096)
    at = int.from_bytes(header[0x3C:0x40], "little")
    return int.from_bytes(header[at + 4:at + 6], "little") == 0x14C


def notepad_memory(build, prefix, display, program):
    """Resident memory (MiB) of Wine's own notepad.exe of the program's architecture,
    started the way the program is (on a desktop of its own) and left to settle, and
    where it lies."""
    system = "syswow64" if is_32bit(program) else "system32"
    driver = Driver(build, prefix, display, desktop="Notepad")
    driver.launch(os.path.join(prefix, "drive_c", "windows", system, "notepad.exe"))
    time.sleep(5)
    pid = wine_processes(prefix)["notepad.exe"]
    figures = resident_mib(pid), resident_by_kind(pid, "notepad.exe")
    driver.end("notepad.exe")
    return figures


# Figures held against another figure of the same run (its median) rather than a goal.
REFERENCES = {
    "login to main window, first address silent": "login to main window, fresh prefix",
    "close while connected to end, reports 1 s late": "close while connected to end",
}


def median_line(label, values, unit, results):
    values = [v for v in values if v is not None]
    if not values:
        return "%-44s n/a" % label
    median = statistics.median(values)
    goal = GOALS.get(label)
    against = "   goal %g, ratio %.2f" % (goal, median / goal) if goal else ""
    reference = REFERENCES.get(label)
    if reference in results and results[reference][0]:
        base = statistics.median(results[reference][0])
        against = "   against %.1f (%s), ratio %.2f" % (base, reference, median / base)
    return "%-44s %8.1f %s%s   (runs: %s)" % (label, median, unit, against,
                                               ", ".join("%.1f" % v for v in values))


def start_prefix(prefix, env):
    """The wineserver of a prefix whose programs show only on the private display, where
    no window manager runs (marked so that Wine does not wait for one, as the tests'
    prefixes are)."""
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    open(prefix + ".headless", "w").close()
    subprocess.run([WINE_SERVER, "start", "--prefix", prefix], check=True, env=env)


def close_program(driver, prefix):
    for window, button in ((MAIN, Main.CLOSE), (LOGIN, Login.CLOSE)):
        try:
            driver.wait(window, 0)
            driver.click(window, button)
            break
        except Exception:
            continue
    deadline = time.time() + 30
    while "VexaVPN.exe" in wine_processes(prefix) and time.time() < deadline:
        time.sleep(0.2)
    if "VexaVPN.exe" in wine_processes(prefix):
        driver.end("VexaVPN.exe", "vpnagent.exe")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = os.path.join(build, "ui", "VexaVPN.exe")
    folder = os.path.join(build, "bench")
    shutil.rmtree(folder, ignore_errors=True)
    display = PrivateDisplay()
    peers = ServicePeers(os.path.join(folder, "peers"))
    results = {}
    prefix = None
    try:
        shown_on = display.start()
        env = dict(os.environ, DISPLAY=shown_on)
        peers.start()
        add_demo_account()

        # A first start with the first address service silent: its second must serve at once.
        login_to_main_silent = []
        service_control("set", **{"delay.address": "60"})
        for run in range(args.runs):
            prefix = os.path.join(folder, "prefix-silent-%d" % run)
            start_prefix(prefix, env)
            driver = Driver(build, prefix, shown_on)
            shown = driver.launch_until_shown(program, LOGIN, MAIN)
            login_to_main_silent.append(shown[1] - shown[0])
            close_program(driver, prefix)
            subprocess.run([WINE_SERVER, "stop", "--prefix", prefix], check=True)
        service_control("reset", only="switches")

        login_fresh, login_to_main_fresh, login_warm, main_warm, server_alone = [], [], [], [], []
        for run in range(args.runs):
            # A new prefix each time: the program's first start (no working folder, no
            # stored account: it registers the device).
            prefix = os.path.join(folder, "prefix-%d" % run)
            start_prefix(prefix, env)
            if run == 0:
                # What Wine's server costs with no program of ours: the floor of its figures.
                time.sleep(5)
                server_alone.append(idle_cpu(prefix, args.idle_seconds).get("wineserver64"))
            driver = Driver(build, prefix, shown_on)
            shown = driver.launch_until_shown(program, LOGIN, MAIN)
            login_fresh.append(shown[0])
            login_to_main_fresh.append(shown[1] - shown[0])
            close_program(driver, prefix)
            # Warm: the same prefix again, the account stored.
            shown = driver.launch_until_shown(program, LOGIN, MAIN)
            login_warm.append(shown[0])
            main_warm.append(shown[1])
            close_program(driver, prefix)
            if run + 1 < args.runs:
                subprocess.run([WINE_SERVER, "stop", "--prefix", prefix], check=True)
        results["start to login window, fresh prefix"] = (login_fresh, "ms")
        results["login to main window, fresh prefix"] = (login_to_main_fresh, "ms")
        results["login to main window, first address silent"] = (login_to_main_silent, "ms")
        results["start to login window, warm"] = (login_warm, "ms")
        results["start to main window, stored account"] = (main_warm, "ms")

        # The last prefix goes on: sign in, choose a group, then connect and idle.
        tour = Tour(driver, program, os.path.join(folder, "shots"), say=lambda *_: None)
        tour.start()
        tour.wait_start_settled()
        tour.sign_in()
        tour.choose_group(0)
        connects, idle_signed_in, idle_connected, rss, rss_agent, rss_notepad = [], [], [], [], [], []
        for run in range(args.runs):
            time.sleep(5)
            idle_signed_in.append(idle_cpu(prefix, args.idle_seconds))
            connects.append(driver.click(MAIN, Main.CONNECT, until=(Main.STATE, CONNECTED)))
            time.sleep(5)
            idle_connected.append(idle_cpu(prefix, args.idle_seconds))
            pids = wine_processes(prefix)
            rss.append(resident_mib(pids["VexaVPN.exe"]))
            rss_agent.append(resident_mib(pids["vpnagent.exe"]) if "vpnagent.exe" in pids else None)
            program_kinds = resident_by_kind(pids["VexaVPN.exe"], "VexaVPN.exe")
            server_rss = resident_mib(pids["wineserver64"]) if "wineserver64" in pids else None
            notepad_rss, notepad_kinds = notepad_memory(build, prefix, shown_on, program)
            rss_notepad.append(notepad_rss)
            driver.click(MAIN, Main.CONNECT, until=(Main.STATE, IDLE))
        tour.stop()

        # The close button while connected, until the process has ended.
        closes = {None: [], "1": []}
        for run in range(args.runs):
            for late, figures in closes.items():
                service_control("reset", only="switches")
                if late:
                    service_control("set", **{"delay.stopvpn": late, "delay.uploaddata": late})
                tour.start()
                tour.wait_start_settled()
                driver.click(MAIN, Main.CONNECT, until=(Main.STATE, CONNECTED))
                clicked = time.time()
                driver.click(MAIN, Main.CLOSE)
                tour.process.wait(30)
                figures.append((time.time() - clicked) * 1000)
        service_control("reset", only="switches")
        results["connect click to connected state"] = (connects, "ms")
        results["close while connected to end"] = (closes[None], "ms")
        results["close while connected to end, reports 1 s late"] = (closes["1"], "ms")
        for label, spells in (("idle after sign-in", idle_signed_in), ("connected and idle", idle_connected)):
            for name in ("VexaVPN.exe", "vpnagent.exe", "wineserver64"):
                results["CPU %s, %s" % (label, name)] = ([s.get(name) for s in spells], "% of a core")
        results["CPU with no program, wineserver64"] = (server_alone, "% of a core")
        results["resident memory, VexaVPN.exe (connected)"] = (rss, "MiB")
        results["resident memory, vpnagent.exe (connected)"] = (rss_agent, "MiB")
        results["resident memory, notepad.exe"] = (rss_notepad, "MiB")
        results["resident memory, VexaVPN.exe / notepad.exe"] = (
            [ours / theirs for ours, theirs in zip(rss, rss_notepad)], "times")
        results["resident memory, wineserver64 (program connected)"] = ([server_rss], "MiB")
        results["size of VexaVPN.exe"] = ([os.path.getsize(program) / 1e6], "MB")
    finally:
        if prefix:
            subprocess.run([WINE_SERVER, "stop", "--prefix", prefix])
        peers.stop()
        display.stop()
    print("%s, medians of %d runs (idle spells of %d s):"
          % ("win32" if is_32bit(program) else "win64", args.runs, args.idle_seconds))
    for label, (values, unit) in results.items():
        print(median_line(label, values, unit, results))
    if rss_notepad:
        print("where the resident memory lies (the last run):")
        print_side_by_side([("VexaVPN.exe", program_kinds), ("notepad.exe", notepad_kinds)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
