#!/usr/bin/python3
"""An independent reader of SQLite files encrypted with wxSQLite3's AES-128 page codec
in its original ("legacy") layout, written from the scheme's published description:

  key:  the passphrase padded to 32 bytes with the PDF padding string; an owner key is
        made by MD5-ing the padding (51 rounds) and RC4-ing the padded passphrase 20
        times under that digest XOR the round number; the file key is MD5(padded
        passphrase + owner key), MD5-ed 50 more times (16 bytes).
  page: every page, page 1 included, is AES-128-CBC without padding under
        MD5(file key + page number (4 bytes, little-endian) + "sAlT"), with the IV
        MD5 of four little-endian words from a Park-Miller style generator seeded with
        page number + 1.

    wxaes128_reader.py FILE PASSPHRASE   # prints the rows of tVpnCache
"""
import hashlib
import os
import sqlite3
import struct
import sys
import tempfile

from Cryptodome.Cipher import AES

PADDING = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def md5(data):
    return hashlib.md5(data).digest()


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    a = b = 0
    for byte in data:
        a = (a + 1) % 256
        b = (b + s[a]) % 256
        s[a], s[b] = s[b], s[a]
        out.append(byte ^ s[(s[a] + s[b]) % 256])
    return bytes(out)


def pad(passphrase):
    return (passphrase[:32] + PADDING)[:32]


def file_key(passphrase):
    user = pad(passphrase)
    digest = md5(PADDING)
    for _ in range(50):
        digest = md5(digest)
    owner = user
    for i in range(20):
        owner = rc4(bytes(d ^ i for d in digest), owner)
    digest = md5(user + owner)
    for _ in range(50):
        digest = md5(digest)
    return digest


def page_iv(page):
    z = page + 1
    words = b""
    for _ in range(4):
        q = z // 52774
        z = 40692 * (z - 52774 * q) - 3791 * q
        if z < 0:
            z += 2147483399
        words += struct.pack("<I", z & 0xFFFFFFFF)
    return md5(words)


def decrypt_page(key, page, data):
    page_key = md5(key + struct.pack("<I", page) + b"sAlT")
    return AES.new(page_key, AES.MODE_CBC, page_iv(page)).decrypt(data)


def decrypt_file(raw, passphrase):
    """The plain database bytes; the page size is the one whose page 1 decrypts to a
    valid header."""
    key = file_key(passphrase)
    for size in (512, 1024, 2048, 4096, 8192, 16384, 32768, 65536):
        if len(raw) < size or len(raw) % size:
            continue
        first = decrypt_page(key, 1, raw[:size])
        stated = struct.unpack(">H", first[16:18])[0]
        stated = 65536 if stated == 1 else stated
        if first.startswith(b"SQLite format 3\0") and stated == size:
            pages = [first] + [decrypt_page(key, n + 1, raw[n * size:(n + 1) * size])
                               for n in range(1, len(raw) // size)]
            return b"".join(pages)
    raise ValueError("no page size gives a database header: wrong passphrase or not this codec")


def read_rows(path, passphrase):
    with open(path, "rb") as f:
        plain = decrypt_file(f.read(), passphrase)
    fd, name = tempfile.mkstemp(suffix=".db")
    try:
        os.write(fd, plain)
        os.close(fd)
        db = sqlite3.connect(name)
        db.text_factory = bytes
        rows = db.execute("select key, value from tVpnCache order by rowid").fetchall()
        db.close()
        return rows
    finally:
        os.remove(name)


if __name__ == "__main__":
    for key, value in read_rows(sys.argv[1], sys.argv[2].encode()):
        print(key.decode("latin-1"), "=", value.decode("gbk", "replace")[:80])
