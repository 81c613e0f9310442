#!/usr/bin/python3
"""An independent reader and writer of tembra key files, for cross-checks.

Built only from Python's `cryptography` (ChaCha20-Poly1305, IETF nonce) and the
reference Argon2 (argon2-cffi), following the file layout:
"tembrkey", version 1 (u32 little-endian), 16-byte salt, 12-byte nonce,
48 bytes of ciphertext and tag.

  outside_reader.py read  FILE PASSPHRASE                   -> prints the seed in hex
  outside_reader.py write FILE PASSPHRASE SEED SALT NONCE   (hex arguments)
"""
import struct
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305


def derive(passphrase: bytes, salt: bytes) -> bytes:
    return hash_secret_raw(secret=passphrase, salt=salt, time_cost=2, memory_cost=19456,
                           parallelism=1, hash_len=32, type=Type.ID, version=19)


def read(path: str, passphrase: bytes) -> None:
    data = open(path, "rb").read()
    assert len(data) == 88, len(data)
    assert data[:8] == b"tembrkey"
    assert struct.unpack("<I", data[8:12])[0] == 1
    salt, nonce, sealed = data[12:28], data[28:40], data[40:88]
    seed = ChaCha20Poly1305(derive(passphrase, salt)).decrypt(nonce, sealed, None)
    print(seed.hex())


def write(path: str, passphrase: bytes, seed: bytes, salt: bytes, nonce: bytes) -> None:
    sealed = ChaCha20Poly1305(derive(passphrase, salt)).encrypt(nonce, seed, None)
    with open(path, "wb") as out:
        out.write(b"tembrkey" + struct.pack("<I", 1) + salt + nonce + sealed)


if __name__ == "__main__":
    command, path, passphrase = sys.argv[1], sys.argv[2], sys.argv[3].encode("utf-8")
    if command == "read":
        read(path, passphrase)
    else:
        seed, salt, nonce = (bytes.fromhex(a) for a in sys.argv[4:7])
        write(path, passphrase, seed, salt, nonce)
