#!/usr/bin/python3
"""Checks the cache file written by cache_file_writer with the independent reader."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wxaes128_reader  # noqa: E402

SEEDED = [b"username", b"password", b"devicecode", b"loginurl", b"updateurl", b"homepage",
          b"supporturl", b"downversion", b"group_id", b"logurl", b"logamout", b"logupdatetime"]


def main(path):
    raw = open(path, "rb").read()
    assert b"SQLite format 3" not in raw, "the file shows the plain header"
    assert b"never-in-clear" not in raw and b"127.0.0.1:18000" not in raw, "a value shows in the clear"

    rows = wxaes128_reader.read_rows(path, b"bluemaple")
    assert [k for k, _ in rows] == SEEDED, rows
    values = dict(rows)
    assert values[b"username"] == "reader's account; 中文".encode("gbk"), values[b"username"]
    assert values[b"loginurl"] == b"http://127.0.0.1:18000/api/"
    assert values[b"logurl"] == b"L" * 6000
    assert values[b"password"].startswith(b"dpapi:") and b"never-in-clear" not in values[b"password"]
    assert all(values[k] == b"" for k in SEEDED if k not in (b"username", b"password", b"loginurl", b"logurl"))

    try:
        wxaes128_reader.read_rows(path, b"redmaples")
    except ValueError:
        pass
    else:
        raise AssertionError("another passphrase read the file")
    print("independent reader: %d rows, format verified" % len(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
