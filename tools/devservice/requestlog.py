"""The requests the service received, in arrival order, for tests to read back."""

import threading


class RequestLog:
    def __init__(self):
        self._lock = threading.Lock()
        self._entries = []
        self._next_seq = 1

    def add(self, entry: dict) -> dict:
        with self._lock:
            entry["seq"] = self._next_seq
            self._next_seq += 1
            self._entries.append(entry)
            return entry

    def entries(self, since: int = 0, endpoint: str = None) -> list:
        """Entries whose sequence number is at least since, optionally of one endpoint.
        Sequence numbers keep growing across clears, so a test can read only its own."""
        with self._lock:
            return [dict(e) for e in self._entries
                    if e["seq"] >= since and (endpoint is None or e["endpoint"] == endpoint)]

    def clear(self):
        with self._lock:
            self._entries.clear()

    def next_seq(self) -> int:
        with self._lock:
            return self._next_seq
