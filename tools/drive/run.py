#!/usr/bin/python3
"""The program as a person sees it, for scripts/run: the development service, its
ss-server (loopback-only ACL) and VexaVPN.exe under Wine in a prefix of its own, whose
settings point every service host at 127.0.0.1.

    run.py --build build/win32            on $DISPLAY, until the program ends or Ctrl-C
    run.py --build build/win32 --tour     a short tour on a private display, with a
                                          screenshot of each state
    (build/win32: the 32-bit program users get; build/win64: the 64-bit one)
    --ss PORT:CIPHER:PASSWORD             the server groups name an ss-server of yours,
                                          already running on 127.0.0.1, instead
"""
import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import ROOT, DriveError, Driver  # noqa: E402
from peers import PageServer, PrivateDisplay, ServicePeers, service_control  # noqa: E402
from tour import DEMO_ACCOUNT, DEMO_PASSWORD, Tour, add_demo_account  # noqa: E402

WINE_SERVER = os.path.join(ROOT, "scripts", "wine-server")


def say(text):
    print("[vexa] " + text, flush=True)


def tour(t, page):
    t.start()
    refused = t.wait_start_settled()
    say("signed in by itself" if refused is None else "the stored account was refused: %r" % refused)
    say("signing in as %s, a plan limited by traffic" % DEMO_ACCOUNT)
    t.sign_in()
    say("server group chosen: %s" % t.choose_group(0))
    # Global mode sends the loopback page through the server; rule mode would fetch it
    # directly.
    t.set_mode(global_mode=True)
    say("connected %d ms after the click" % t.connect())
    before = t.traffic_left_mb()
    status, size, _ = t.fetch(page.url)
    say("fetched %s through the system proxy: HTTP %d, %d bytes" % (page.url, status, size))
    say("traffic left: %s M, then %s M once the service counted it" % (before, t.wait_traffic_below(before)))
    t.set_mode(global_mode=False)
    t.disconnect()
    say("disconnected")
    code = t.close()
    say("closed (exit code %d)" % code)


def own_ss(text):
    port, cipher, password = text.split(":", 2)
    return int(port), cipher, password


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build tree whose program runs (build/win32 or build/win64)")
    parser.add_argument("--tour", action="store_true", help="the tour on a private display")
    parser.add_argument("--ss", type=own_ss, help="PORT:CIPHER:PASSWORD of your ss-server on 127.0.0.1")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = os.path.join(build, "ui", "VexaVPN.exe")
    folder = os.path.join(build, "run")
    prefix = os.path.join(build, "run-prefix")
    shots = os.path.join(folder, "tour-" + time.strftime("%Y%m%d-%H%M%S"))

    # Ctrl-C, a terminal's hang-up and a TERM end the run alike: what was started stops
    # (SIGINT too is set, for a run started in the background, where it comes ignored).
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    signal.signal(signal.SIGHUP, signal.default_int_handler)
    display = PrivateDisplay() if args.tour else None
    peers = ServicePeers(folder, args.ss)
    page = None
    t = None
    try:
        shown_on = display.start() if display else os.environ["DISPLAY"]
        env = dict(os.environ, DISPLAY=shown_on)
        subprocess.run([WINE_SERVER, "start", "--prefix", prefix], check=True, env=env)
        peers.start()
        add_demo_account()
        t = Tour(Driver(build, prefix, shown_on), program, shots, say)
        if args.tour:
            page = PageServer()
            # The traffic reaches the service every 2 s instead of every minute.
            service_control("set", uploadinterval="2")
            say("touring on the private display %s" % shown_on)
            tour(t, page)
            say("screenshots: " + shots)
        else:
            say("VexaVPN.exe runs on %s; it registers this device and signs in by itself," % shown_on)
            say("or sign in with %s / %s (a plan limited by traffic)." % (DEMO_ACCOUNT, DEMO_PASSWORD))
            say("Close its window, or press Ctrl-C here, to end.")
            t.process = t.driver.launch(program)
            t.process.wait()
        return 0
    except KeyboardInterrupt:
        say("stopping")
        return 130
    except (DriveError, subprocess.SubprocessError, OSError) as e:
        say("failed: %s" % e)
        if t and t.taken:
            say("screenshots so far: " + shots)
        return 1
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        if t:
            t.stop()
        if page:
            page.stop()
        peers.stop()
        subprocess.run([WINE_SERVER, "stop", "--prefix", prefix])
        if display:
            display.stop()


if __name__ == "__main__":
    sys.exit(main())
