#!/usr/bin/python3
"""The client's RSA-OAEP ciphertexts decrypted by openssl with the test private key
(tools/netproto/keys.json): SHA-1, MGF1 with SHA-1, empty label.

Usage: oaep_check.py <wine-run script> <test_Net_Msg.exe>
(Debian's interpreter: python3-cryptography writes the key as PEM.)
"""
import json
import os
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from check_util import check, summary, windows_path  # noqa: E402


def private_pem():
    k = json.load(open(os.path.join(here, "netproto", "keys.json")))["rsa"]
    n, e, d, p, q = (int(k[name]) for name in ("n", "e", "d", "p", "q"))
    numbers = rsa.RSAPrivateNumbers(p, q, d, d % (p - 1), d % (q - 1), rsa.rsa_crt_iqmp(p, q),
                                    rsa.RSAPublicNumbers(e, n))
    return numbers.private_key().private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                               serialization.NoEncryption())


def main(wine_run, test_program):
    with tempfile.TemporaryDirectory() as folder:
        key = os.path.join(folder, "key.pem")
        with open(key, "wb") as f:
            f.write(private_pem())
        out = os.path.join(folder, "out")
        os.mkdir(out)
        run = subprocess.run([wine_run, test_program, "--gtest_brief=1", "--gtest_filter=QlaOaepOpenssl.*"],
                             env=dict(os.environ, OV_OAEP_DIR=windows_path(out)), capture_output=True, text=True,
                             timeout=240)
        check(run.returncode == 0 and "SKIPPED" not in run.stdout, f"test program: {run.stdout}{run.stderr}")
        names = sorted(name[:-7] for name in os.listdir(out) if name.endswith(".cipher"))
        check(len(names) == 4, f"four ciphertexts, found {names}")
        for name in names:
            decrypted = subprocess.run(
                ["openssl", "pkeyutl", "-decrypt", "-inkey", key, "-in", os.path.join(out, name + ".cipher"),
                 "-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt", "rsa_oaep_md:sha1", "-pkeyopt", "rsa_mgf1_md:sha1"],
                capture_output=True)
            with open(os.path.join(out, name + ".plain"), "rb") as f:
                plain = f.read()
            check(decrypted.returncode == 0, f"case {name}: openssl refused: {decrypted.stderr.decode()}")
            check(decrypted.stdout == plain, f"case {name}: {decrypted.stdout!r} != {plain!r}")
    return summary("OAEP checks")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
