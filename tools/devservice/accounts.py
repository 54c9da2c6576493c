"""Accounts, sessions, device registrations, connections and purchase records, in memory.

One lock guards everything: the service is small and every operation is short. Given a
file, the accounts outlive the service: a device registered in one run signs in with its
account in the next, as with the real service.
"""

import hashlib
import json
import os
import secrets
import threading
import time
from dataclasses import dataclass, field, asdict


@dataclass
class PurchaseRecord:
    out_trade_no: str
    buySrvID: str
    price: str
    addtime: str
    paytime: str


@dataclass
class Account:
    userid: str
    pwd: str
    keychain: str = ""
    srvid: str = "2"
    enableuser: int = 1
    startime: str = "2024-01-01 00:00:00"
    expiration: str = "2035-12-31 23:59:59"
    limitexpiration: str = "1"
    downlimit: str = "0"
    availabletraffic: int = 10 * 1024 ** 3  # beyond 32 bits on purpose
    dns: str = "127.0.0.1"
    version_evaluation: int = 0
    isvip: str = "1"
    session: str = ""
    records: list = field(default_factory=list)


@dataclass
class Connection:
    radacctid: int
    userid: str
    nasip: str
    started: float
    stopped: float = 0.0
    reports: list = field(default_factory=list)  # [senddata, receivedata] texts as sent
    counted: int = 0  # bytes of the reports already taken off a traffic plan


def _stamp(t: float) -> str:
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(t))


class AccountStore:
    FIRST_RADACCTID = 1000

    def __init__(self, default_userid: str, default_pwd: str, path: str = None):
        self._default = (default_userid, default_pwd)
        self._path = path
        self._lock = threading.Lock()
        self.reset()

    def reset(self):
        with self._lock:
            userid, pwd = self._default
            main = Account(userid, pwd)
            main.records = [
                PurchaseRecord("VX20240102100000001", "1", "30", "2024-01-02 10:00:00",
                               "2024-01-02 10:01:00"),
                PurchaseRecord("VX20240301120000002", "2", "300", "2024-03-01 12:00:00",
                               "2024-03-01 12:00:30"),
            ]
            # A traffic plan without VIP: the client keeps it out of VIP-only groups.
            free = Account("vexafree", "free1234", srvid="3", isvip="0",
                           limitexpiration="0", availabletraffic=512 * 1024 ** 2)
            self._accounts = {a.userid: a for a in (main, free)}
            self._accounts.update(self._load())
            self._connections = {}
            self._next_radacctid = self.FIRST_RADACCTID
            self._next_order = 3

    # The accounts file ------------------------------------------------------------------

    def _load(self) -> dict:
        if not self._path or not os.path.exists(self._path):
            return {}
        with open(self._path, encoding="utf-8") as f:
            saved = json.load(f)
        accounts = {}
        for entry in saved:
            entry["records"] = [PurchaseRecord(**r) for r in entry.get("records", [])]
            entry["session"] = ""
            accounts[entry["userid"]] = Account(**entry)
        return accounts

    def _save(self):
        """Called with the lock held, after every change of an account."""
        if not self._path:
            return
        tmp = self._path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump([asdict(a) for a in self._accounts.values()], f, ensure_ascii=False, indent=1)
        os.replace(tmp, self._path)

    # Accounts -------------------------------------------------------------------------

    def add(self, account: Account):
        with self._lock:
            self._accounts[account.userid] = account
            self._save()

    def get(self, userid: str):
        with self._lock:
            return self._accounts.get(userid)

    def check_password(self, userid: str, pwd: str):
        with self._lock:
            a = self._accounts.get(userid)
            return a if a is not None and a.pwd == pwd else None

    def new_session(self, account: Account) -> str:
        with self._lock:
            account.session = secrets.token_hex(16)
            return account.session

    def change_password(self, userid: str, old: str, new: str) -> bool:
        with self._lock:
            a = self._accounts.get(userid)
            if a is None or a.pwd != old or not new:
                return False
            a.pwd = new
            self._save()
            return True

    def register(self, keychain: str) -> Account:
        """The account of a device: the same keychain always gets the same account."""
        with self._lock:
            for a in self._accounts.values():
                if a.keychain == keychain:
                    return a
            digest = hashlib.sha1(keychain.encode("latin-1")).hexdigest()
            now = time.time()
            a = Account("d" + digest[:9], digest[10:18], keychain=keychain, srvid="1",
                        isvip="0", startime=_stamp(now), expiration=_stamp(now + 3 * 86400),
                        availabletraffic=1024 ** 3)
            self._accounts[a.userid] = a
            self._save()
            return a

    def by_keychain(self, keychain: str):
        with self._lock:
            for a in self._accounts.values():
                if keychain and a.keychain == keychain:
                    return a
            return None

    # Purchases ------------------------------------------------------------------------

    def add_purchase(self, userid: str, srvid: str, price: str) -> bool:
        with self._lock:
            a = self._accounts.get(userid)
            if a is None:
                return False
            now = _stamp(time.time())
            order = "VX%s%09d" % (time.strftime("%Y%m%d%H%M%S"), self._next_order)
            self._next_order += 1
            a.records.append(PurchaseRecord(order, srvid, price, now, now))
            self._save()
            return True

    # Connections ----------------------------------------------------------------------

    def start_connection(self, userid: str, nasip: str) -> int:
        with self._lock:
            rid = self._next_radacctid
            self._next_radacctid += 1
            self._connections[rid] = Connection(rid, userid, nasip, time.time())
            return rid

    def stop_connection(self, radacctid: str) -> bool:
        with self._lock:
            c = self._connection(radacctid)
            if c is None:
                return False
            c.stopped = time.time()
            return True

    def report_traffic(self, radacctid: str, sent: str, received: str) -> bool:
        """Reports carry the connection's totals so far; what is new of them comes off the
        account's traffic when its plan is limited by traffic (limitexpiration "0")."""
        with self._lock:
            c = self._connection(radacctid)
            if c is None:
                return False
            c.reports.append([sent, received])
            a = self._accounts.get(c.userid)
            try:
                total = int(sent) + int(received)
            except ValueError:
                return True
            if a is not None and a.limitexpiration == "0" and total > c.counted:
                a.availabletraffic = max(0, a.availabletraffic - (total - c.counted))
                c.counted = total
                self._save()
            return True

    def _connection(self, radacctid: str):
        try:
            return self._connections.get(int(radacctid))
        except ValueError:
            return None

    # Control view ---------------------------------------------------------------------

    def snapshot(self) -> dict:
        with self._lock:
            return {
                "accounts": [asdict(a) for a in self._accounts.values()],
                "connections": [asdict(c) for c in self._connections.values()],
            }
