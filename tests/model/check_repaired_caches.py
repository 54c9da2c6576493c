#!/usr/bin/python3
"""Reads the cache files that start-up made anew over damaged ones (written out by
data_manager_repair_test) with the independent reader: each holds the twelve seeded keys
in order and the server group chosen after the repair.

    check_repaired_caches.py FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wxaes128_reader  # noqa: E402

SEEDED = [b"username", b"password", b"devicecode", b"loginurl", b"updateurl", b"homepage",
          b"supporturl", b"downversion", b"group_id", b"logurl", b"logamout", b"logupdatetime"]
# Made anew: nothing but the chosen group in them. The usable file keeps what it held.
REPAIRED = ["random-bytes", "cut-in-half", "another-key", "plain-sqlite", "empty"]
KEPT = {"usable": {b"username": b"alice", b"logurl": b"L" * 6000}}


def main(folder):
    for name in REPAIRED + list(KEPT):
        rows = wxaes128_reader.read_rows(os.path.join(folder, name + ".vpncache"), b"bluemaple")
        assert [k for k, _ in rows] == SEEDED, (name, rows)
        expected = dict.fromkeys(SEEDED, b"")
        expected.update(KEPT.get(name, {}))
        expected[b"group_id"] = b"g7"
        assert dict(rows) == expected, (name, rows)
    print("independent reader: %d files made anew or kept, rows verified" % (len(REPAIRED) + len(KEPT)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
