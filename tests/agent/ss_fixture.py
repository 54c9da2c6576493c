#!/usr/bin/python3
"""Starts or stops one ss-server for the agent tests, on 127.0.0.1 with the loopback ACL.

    ss_fixture.py start --dir D --name N --port P --cipher C --password W
    ss_fixture.py stop  --dir D --name N

Its verbose log (D/N.log) names every destination it connects to, which the tests read.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--port", type=int)
    parser.add_argument("--cipher")
    parser.add_argument("--password")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    pid_file = os.path.join(args.dir, args.name + ".pid")
    log_file = os.path.join(args.dir, args.name + ".log")

    if args.action == "stop":
        try:
            with open(pid_file) as f:
                os.kill(int(f.read()), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        try:
            os.remove(pid_file)
        except OSError:
            pass
        return 0

    # A server left over from an interrupted run holds the port: end it first.
    try:
        with open(pid_file) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        time.sleep(0.3)
    except (OSError, ValueError):
        pass
    command = ["/usr/bin/ss-server", "-s", "127.0.0.1", "-p", str(args.port), "-k", args.password,
               "-m", args.cipher, "--acl", os.path.join(HERE, "ss-loopback.acl"), "-d", "127.0.0.1", "-v"]
    with open(log_file, "wb") as log:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
    with open(pid_file, "w") as f:
        f.write(str(process.pid))
    deadline = time.time() + 10
    while time.time() < deadline:
        if process.poll() is not None:
            print("ss-server ended at once, see " + log_file, file=sys.stderr)
            return 1
        try:
            socket.create_connection(("127.0.0.1", args.port), timeout=1).close()
            return 0
        except OSError:
            time.sleep(0.1)
    print("ss-server does not listen on %d" % args.port, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
