#!/usr/bin/env python3
"""Test certificates and Authenticode signatures for the checks that load or run signed files.

Certificates are self-signed code-signing certificates made by openssl at test time; files are
signed with osslsigncode. As a module: make_certificate(folder, name) -> Signer, sign(signer,
source, target), tamper(path). From the command line:
    sign_test_files.py cert <folder> <name>               makes <folder>/<name>.key and .pem
    sign_test_files.py sign <folder> <name> <in> <out>    signs <in> into <out> with that certificate
"""
import os
import subprocess
import sys
from collections import namedtuple

Signer = namedtuple("Signer", "key cert")


def make_certificate(folder, name):
    key = os.path.join(folder, name + ".key")
    cert = os.path.join(folder, name + ".pem")
    if not (os.path.exists(key) and os.path.exists(cert)):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
                        "-keyout", key, "-out", cert, "-days", "2", "-subj", f"/CN=Ov test {name}",
                        "-addext", "extendedKeyUsage=codeSigning"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Signer(key, cert)


def sign(signer, source, target):
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["osslsigncode", "sign", "-certs", signer.cert, "-key", signer.key, "-h", "sha256",
                    "-n", "Ov test", "-in", source, "-out", target],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def tamper(path, offset=0x400):
    """Changes one byte past the headers (covered by the signature's digest)."""
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 0xFF]))


def main(argv):
    if len(argv) == 4 and argv[1] == "cert":
        make_certificate(argv[2], argv[3])
        return 0
    if len(argv) == 6 and argv[1] == "sign":
        sign(make_certificate(argv[2], argv[3]), argv[4], argv[5])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
