#!/usr/bin/python3
"""Writes texts with their DES-CBC cipher texts, computed by an independent DES.

Each line: the text as hex, a space, the expected lower-case hex cipher text under
key and IV "kxeb2035" with PKCS#5 padding ("-" stands for an empty field: an empty
text enciphers to an empty text). Texts hold no zero byte.
    make_des_vectors.py OUTPUT
"""
import random
import sys

from Cryptodome.Cipher import DES

KEY = b"kxeb2035"


def encipher(text):
    if not text:
        return b""
    pad = 8 - len(text) % 8
    return DES.new(KEY, DES.MODE_CBC, iv=KEY).encrypt(text + bytes([pad]) * pad)


def random_text(rng, length):
    return bytes(rng.randint(1, 255) for _ in range(length))


def main():
    rng = random.Random(20350811)
    texts = []
    for length in (0, 1, 7, 8, 9, 15, 16, 1023, 1024, 1100):
        texts.append(random_text(rng, length))
    # Texts that end in what looks like padding.
    for last in range(1, 9):
        for length in (last, 8, 16, 23, 24, rng.randint(25, 1100)):
            if length < last:
                continue
            texts.append(random_text(rng, length - last) + bytes([last]) * last)
            texts.append(random_text(rng, length - 1) + bytes([last]))
    while len(texts) < 300:
        texts.append(random_text(rng, rng.randint(0, 1100)))
    with open(sys.argv[1], "w", encoding="ascii") as out:
        for text in texts:
            out.write("%s %s\n" % (text.hex() or "-", encipher(text).hex() or "-"))


if __name__ == "__main__":
    main()
