"""Text cipher of the web API: DES-CBC with PKCS#5 padding, written as lower-case hex.

pycryptodome supplies the DES, so the service does not share a single line of cipher code
with the client it tests.
"""

from Cryptodome.Cipher import DES

BLOCK = 8


class TextCipher:
    def __init__(self, key: bytes, iv: bytes):
        if len(key) != BLOCK or len(iv) != BLOCK:
            raise ValueError("key and IV must be 8 bytes each")
        self.key = key
        self.iv = iv

    def encrypt_bytes(self, plain: bytes) -> bytes:
        pad = BLOCK - len(plain) % BLOCK
        padded = plain + bytes([pad]) * pad
        return DES.new(self.key, DES.MODE_CBC, iv=self.iv).encrypt(padded)

    def encrypt_hex(self, plain) -> str:
        """Hex of the cipher text; the empty text stays empty, as the client does it."""
        if isinstance(plain, str):
            plain = plain.encode("utf-8")
        if not plain:
            return ""
        return self.encrypt_bytes(plain).hex()

    def decrypt_hex(self, text: str):
        """Plain bytes, or None when the text is not whole cipher blocks of hex or the
        padding is not valid PKCS#5 (a wrong key or a damaged query)."""
        try:
            raw = bytes.fromhex(text)
        except ValueError:
            return None
        if not raw or len(raw) % BLOCK:
            return None
        plain = DES.new(self.key, DES.MODE_CBC, iv=self.iv).decrypt(raw)
        pad = plain[-1]
        if not 1 <= pad <= BLOCK or plain[-pad:] != bytes([pad]) * pad:
            return None
        return plain[:-pad]


def ucs_escape(text: str) -> str:
    """Every character beyond ASCII as a backslash, 'u' and four lower-case hex digits.
    Characters outside the basic plane become their two UTF-16 halves."""
    out = []
    for ch in text:
        code = ord(ch)
        if code < 0x80:
            out.append(ch)
        elif code < 0x10000:
            out.append("\\u%04x" % code)
        else:
            code -= 0x10000
            out.append("\\u%04x\\u%04x" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
    return "".join(out)
