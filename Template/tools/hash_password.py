#!/usr/bin/env python3
"""Prints the stored form of a user password for EMPLOYEEPASSWD.PASSWD.

The form is "pbkdf2$<iterations>$<salt hex>$<hash hex>": PBKDF2-HMAC-SHA256
over the password's UTF-8 bytes with a random 16-byte salt, 32 bytes of
output. The server checks a login by deriving the hash again with the
stored salt and iteration count (OpenSSL PKCS5_PBKDF2_HMAC).

Usage: hash_password.py PASSWORD [ITERATIONS]
"""
import hashlib
import os
import sys


def stored_form(password: str, iterations: int = 100000, salt: bytes = None) -> str:
    salt = salt if salt is not None else os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations, 32)
    return "pbkdf2$%d$%s$%s" % (iterations, salt.hex(), digest.hex())


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    print(stored_form(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 100000))
