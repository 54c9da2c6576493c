#!/usr/bin/python3
"""Development service: plays the VPN service's address service, notice and web API on
127.0.0.1 for the client's tests and the demo.

  primary port (18000): address service, web API, /probe.html, /images/*.png
  backup port  (18001): backup address service, notice
Both ports serve /_control (see handler.py).
"""

import argparse
import ipaddress
import json
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from accounts import AccountStore  # noqa: E402
from answers import Answers  # noqa: E402
from catalogue import Catalogue, ShadowsocksServer  # noqa: E402
from cipher import TextCipher  # noqa: E402
from handler import DevServer  # noqa: E402
from requestlog import RequestLog  # noqa: E402
from routes import BACKUP, PRIMARY  # noqa: E402
from switches import Switches  # noqa: E402


class DevService:
    def __init__(self, args):
        self.args = args
        self.cipher = TextCipher(args.key.encode("latin-1"), (args.iv or args.key).encode("latin-1"))
        self.log = RequestLog()
        self.accounts = AccountStore(args.userid, args.password, args.accounts_file)
        self.primary = DevServer((args.host, args.port), PRIMARY, self)
        self.backup = DevServer((args.host, args.backup_port), BACKUP, self)
        self.base_url = "http://%s:%d/" % (args.host, self.primary.server_address[1])
        self.switches = Switches({
            "docurl": args.docurl or self.base_url,
            "downurl": self.base_url + "download.html",
        })
        self.reset_state()
        self._threads = []

    def reset_state(self):
        a = self.args
        self.accounts.reset()
        self.catalogue = Catalogue(ShadowsocksServer(a.ss_host, a.ss_port, a.ss_cipher,
                                                     a.ss_password, a.local_port))
        self.answers = Answers(self.cipher, self.accounts, self.catalogue, self.switches,
                               self.base_url)

    def start(self):
        for server in (self.primary, self.backup):
            t = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                                 daemon=True)
            t.start()
            self._threads.append(t)

    def stop(self):
        for server in (self.primary, self.backup):
            server.shutdown()
            server.server_close()

    def ports(self) -> dict:
        return {"host": self.args.host, "port": self.primary.server_address[1],
                "backup_port": self.backup.server_address[1], "pid": os.getpid()}


def loopback(text: str) -> str:
    if not ipaddress.ip_address(text).is_loopback:
        raise argparse.ArgumentTypeError("only a 127.0.0.0/8 address may be used")
    return text


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--host", type=loopback, default="127.0.0.1")
    p.add_argument("--port", type=int, default=18000, help="address service and web API (0: any free)")
    p.add_argument("--backup-port", type=int, default=18001, help="backup address service and notice (0: any free)")
    p.add_argument("--docurl", help="base URL handed out by the address service (default: the primary port, ending in /)")
    p.add_argument("--key", default="kxeb2035", help="text-cipher key, 8 characters")
    p.add_argument("--iv", help="initialisation vector, 8 characters (default: the key)")
    p.add_argument("--userid", default="vexatest", help="the default test account")
    p.add_argument("--password", default="vexa1234")
    p.add_argument("--ss-host", type=loopback, default="127.0.0.1")
    p.add_argument("--ss-port", type=int, default=18388)
    p.add_argument("--ss-cipher", default="chacha20-ietf-poly1305")
    p.add_argument("--ss-password", default="vexa-dev-password")
    p.add_argument("--local-port", default="10801", help="the local port the servers name")
    p.add_argument("--ready-file", help="written as JSON (ports, pid) once both ports listen")
    p.add_argument("--accounts-file",
                   help="keeps the accounts between runs (read at start, written at each change)")
    args = p.parse_args(argv)
    for name in ("key", "iv"):
        value = getattr(args, name)
        if value is not None and len(value.encode("latin-1")) != 8:
            p.error("--%s must be 8 characters" % name)
    return args


def main(argv=None):
    args = parse_args(argv)
    service = DevService(args)
    service.start()
    if args.ready_file:
        tmp = args.ready_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump(service.ports(), f)
        os.replace(tmp, args.ready_file)  # readers never see half a file
    print("devservice listening: %s" % json.dumps(service.ports()), flush=True)

    stopped = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopped.set())
    signal.signal(signal.SIGINT, lambda *_: stopped.set())
    while not stopped.wait(0.2):  # short waits let the signal handlers run promptly
        pass
    service.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
