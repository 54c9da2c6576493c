"""Run-time switches that bend the service's answers for a test.

Per-endpoint switches are named KIND.ENDPOINT, with "*" standing for every endpoint (a
switch of the endpoint itself wins over the "*" one):
  delay.E    seconds to wait before answering (float)
  trickle.E  the head at once, then the body one byte every so many seconds (float), as
             a stalling host sends it
  mode.E     normal | empty (200, no body) | malformed (passes the brace test, is no JSON)
             | html (no JSON at all) | drop (connection closed, nothing sent)
  trailer.E  text appended to the body; "1" stands for "0\\r\\n\\r\\n"
  status.E   the answer's "status" number, whatever the accounts say (1e30 as well)
  http.E     the HTTP status code (the body is sent as usual)
  body.E     the exact body to send instead of the answer
Global switches are listed in GLOBALS with their defaults.
"""

import threading

ENDPOINTS = (
    "address", "address_backup", "notice",
    "login", "register", "editpwd", "checkuser", "forgetpass", "refresh",
    "service", "payhistory", "alipay",
    "startvpn", "stopvpn", "uploaddata",
    "probe", "image",
)

MODES = ("normal", "empty", "malformed", "html", "drop")

TRAILER = "0\r\n\r\n"


def _mode(value):
    if value not in MODES:
        raise ValueError("mode must be one of " + ", ".join(MODES))
    return value


def _delay(value):
    seconds = float(value)
    if seconds < 0:
        raise ValueError("delay must not be negative")
    return seconds


def _trailer(value):
    return TRAILER if value == "1" else str(value)


def _number(value):
    """An integer, or any other JSON number (1e30) for answers beyond the client's range."""
    text = str(value)
    try:
        return int(text)
    except ValueError:
        return float(text)


def _flag(value):
    if str(value) not in ("0", "1"):
        raise ValueError("expected 0 or 1")
    return str(value) == "1"


def _escape(value):
    if value not in ("text", "json"):
        raise ValueError("escape must be text or json")
    return value


PER_ENDPOINT = {
    "delay": _delay,
    "trickle": _delay,
    "mode": _mode,
    "trailer": _trailer,
    "status": _number,
    "http": int,
    "body": str,
}

# name: (converter, default). docurl's default comes from the command line.
GLOBALS = {
    # How "\u" texts travel: "json" uses JSON's own escape, as the service's answers do
    # (the client's reader keeps the escape and decodes it to the ANSI code page itself);
    # "text" puts the six characters \uXXXX into the JSON string instead.
    "escape": (_escape, "json"),
    "errorcode": (str, ""),        # text of every refusal; empty: each endpoint's own text
    "check_once": (_flag, True),   # refuse an enciphered query whose once is off by > 300 s
    "checkinterval": (int, 20),
    "uploadinterval": (int, 60),
    "docurl": (str, None),
    "storecheck": (str, "0.99"),   # client versions with purchasing off
    "multiple": (str, "1"),        # traffic multiple, as the plain text enciphered
    "downversion": (str, "1.15"),
    "downurl": (str, None),
    "notice_con": (str, None),
    "notice_ispop": (int, None),
    "notice_enddatetime": (str, None),
    # What the server groups name, instead of the command line's: the ss-server's port (one
    # where nothing listens makes a server that does not answer) and the local port.
    "ssport": (int, None),
    "localport": (str, None),
}


class Switches:
    def __init__(self, defaults_override=None):
        self._base = {name: default for name, (_, default) in GLOBALS.items()}
        self._base.update(defaults_override or {})
        self._lock = threading.Lock()
        self.reset()

    def reset(self):
        with self._lock:
            self._values = dict(self._base)

    def set(self, name: str, raw):
        """Sets one switch from its text (or JSON) value; ValueError names what is wrong."""
        kind, dot, endpoint = name.partition(".")
        if dot:
            if kind not in PER_ENDPOINT:
                raise ValueError("unknown switch kind: " + kind)
            if endpoint != "*" and endpoint not in ENDPOINTS:
                raise ValueError("unknown endpoint: " + endpoint)
            value = PER_ENDPOINT[kind](raw)
        elif name in GLOBALS:
            value = GLOBALS[name][0](raw)
        else:
            raise ValueError("unknown switch: " + name)
        with self._lock:
            self._values[name] = value

    def clear(self, name: str):
        with self._lock:
            if name in self._base:
                self._values[name] = self._base[name]
            else:
                self._values.pop(name, None)

    def get(self, name: str):
        with self._lock:
            return self._values.get(name)

    def for_endpoint(self, kind: str, endpoint: str):
        with self._lock:
            value = self._values.get(kind + "." + endpoint)
            if value is None:
                value = self._values.get(kind + ".*")
            return value

    def snapshot(self) -> dict:
        with self._lock:
            return dict(self._values)
