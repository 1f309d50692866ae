#!/usr/bin/env python3
"""Ov.exe -diag under Wine against test targets on loopback addresses: an HTTP server on
port 80 (a page with "<body>", and a page of 3 MB whose "<body>" lies beyond the 64 KiB the
program keeps), a listener on the game port 6112, an address where nothing listens and an
unresolvable name. The first run completes and is closed with
"&View results"; the second is cancelled from the keyboard while the connect test waits on
a held connection. Both write "NetworkDiag.log"; its sections and lines are checked. A third,
limited by -devquitframes as a run nobody answers, closes its finished window by itself.

Usage: diag_check.py <Ov.exe> <wine-run script>    (needs DISPLAY; run as root for port 80)
"""
import http.server
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402

GAME_PORT = 6112
WEB_PORT = 80
BODY = "203.0.113.7 is your address"
UNRESOLVABLE = "no-such-host.invalid"
TESTS = ["Gathering adapter settings", "Detecting network connections", "Discovering external address",
         "Checking server connectivity", "Tracing network paths", "Running DirectX diagnostic"]
RULE = "=" * 78


def loopback_addresses(count):
    """Distinct random 127.x.y.z addresses, so that parallel runs never share a port."""
    found = set()
    while len(found) < count:
        found.add(f"127.{random.randint(1, 254)}.{random.randint(1, 254)}.{random.randint(2, 254)}")
    return sorted(found)


class Page(http.server.BaseHTTPRequestHandler):
    body = True

    def do_GET(self):
        # The other page's body starts far beyond the 64 KiB the program keeps of an answer.
        padding = "<!--" + "x" * (3 << 20) + "-->"
        text = (f"<html><head><title>x</title></head><body>{BODY}</body></html>" if self.body
                else f"<html><head><title>late body</title>{padding}</head><body>{BODY}</body></html>")
        data = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.server.requests.append(self.path)

    def log_message(self, *args):
        pass


def web_server(address, body):
    handler = type("PageHandler", (Page,), {"body": body})
    server = http.server.HTTPServer((address, WEB_PORT), handler)
    server.requests = []
    server.timeout = 0.5
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class GameListener:
    """Accepts on the game port; closes at once, or holds each connection until stopped."""

    def __init__(self, address, hold):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((address, GAME_PORT))
        self.sock.listen(8)
        self.sock.settimeout(0.5)
        self.hold = hold
        self.accepted = 0
        self.held = []
        self.stop = False
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        end = time.monotonic() + 280
        while not self.stop and time.monotonic() < end:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            self.accepted += 1
            if self.hold:
                self.held.append(conn)
            else:
                conn.close()

    def close(self):
        self.stop = True
        for conn in self.held:
            conn.close()
        self.sock.close()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def dialog_window(timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = xdotool("search", "--name", "^Orvalis$")
        if found:
            return found[-1]
        time.sleep(0.2)
    return None


def press(window, key):
    xdotool("windowfocus", window)
    time.sleep(0.3)
    xdotool("key", "--window", window, key)


def find_log(folder, since):
    candidates = [os.path.join(folder, "NetworkDiag.log")]
    prefix = os.environ.get("WINEPREFIX", "")
    if prefix:
        # Links are not followed: one may lead out of the prefix (and back into it).
        for root, _, files in os.walk(os.path.join(prefix, "drive_c", "users")):
            candidates += [os.path.join(root, name) for name in files if name == "NetworkDiag.log"]
    fresh = [c for c in candidates if os.path.exists(c) and os.path.getmtime(c) >= since]
    return max(fresh, key=os.path.getmtime) if fresh else None


def wait_log(folder, since, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        path = find_log(folder, since)
        if path:
            time.sleep(0.5)  # written whole by one call; let it close
            return path
        time.sleep(0.3)
    return None


def sections(text):
    """Section name -> body, in order."""
    parts = re.split(r"\r\n" + RULE + r"\r\n= (.*)\r\n" + RULE + r"\r\n", text)
    return parts[0], [(parts[i], parts[i + 1]) for i in range(1, len(parts) - 1, 2)]


def check_common(name, text):
    check("\r\n" in text and "\n" not in text.replace("\r\n", "") and "\0" not in text,
          f"{name}: CR LF line ends only")
    head, found = sections(text)
    check(re.match(r"Tallomer diagnostic utility \[\d+\]\r\n\r\nWindows version: \d+\.\d+\r\nBuild \d+\r\n",
                   head) is not None, f"{name}: header {head[:120]!r}")
    return found


def run_diag(ov, wine_run, hosts, folder, extra=()):
    exe = os.path.join(folder, "Ov.exe")
    shutil.copy(ov, exe)
    args = ["-diag", "-devdiaghosts", ",".join(hosts), *extra]
    return subprocess.Popen([wine_run, exe] + args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def complete_run(ov, wine_run, addresses):
    web, game, silent = addresses[:3]
    server = web_server(web, body=True)
    listener = GameListener(game, hold=False)
    hosts = [web, game, web, UNRESOLVABLE, silent, "127.0.0.1"]
    with tempfile.TemporaryDirectory() as folder:
        since = time.time() - 1
        child = run_diag(ov, wine_run, hosts, folder)
        window = dialog_window()
        check(window is not None, "complete: the dialog is shown")
        log = wait_log(folder, since, 200)
        check(log is not None, "complete: NetworkDiag.log written")
        if window:
            time.sleep(1)
            press(window, "Return")  # "&View results" ends the dialog
        try:
            child.wait(60)
        except subprocess.TimeoutExpired:
            child.kill()
            check(False, "complete: Ov.exe ends after the dialog")
        server.shutdown()
        listener.close()
        if not log:
            return
        with open(log, "rb") as f:
            text = f.read().decode("latin-1")
    print(text[:6000])
    found = check_common("complete", text)
    names = [n for n, _ in found]
    check(names == TESTS + ["Result"], f"complete: sections {names}")
    body = dict(found)
    for test in TESTS:
        check(re.search(r"Completed in \d+\.\d\d seconds\r\n\r\n$", body.get(test, "")) is not None,
              f"complete: '{test}' ends with its time")
    check(body.get("Result") == "Test complete\r\n<EOF>\r\n", f"complete: result {body.get('Result')!r}")
    system = r"\"[A-Za-z]:\\windows\\system32\\"
    check(re.search(r"\*--> " + system + r"ipconfig\.exe\" /all  <--\*", body.get(TESTS[0], ""), re.I) is not None,
          "complete: ipconfig by its full path")
    check(re.search(r"\*--> " + system + r"netstat\.exe\" -n  <--\*", body.get(TESTS[1], ""), re.I) is not None,
          "complete: netstat by its full path")
    check(BODY + "\r\n\r\n" in body.get(TESTS[2], ""), "complete: the page's body is the external address")
    check(server.requests == ["/index.html"], f"complete: one request for /index.html ({server.requests})")
    connect = body.get(TESTS[3], "")
    # "% 20S - connect %s": the address only, so a host's two attempts differ by their result.
    expected = [game, f"{game:>20} - connect succeeded", f"{game:>20} - connect failed",
                web, f"{web:>20} - connect failed", f"{web:>20} - connect succeeded",
                f"{UNRESOLVABLE} - address lookup failed",
                silent, f"{silent:>20} - connect failed", f"{silent:>20} - connect failed"]
    lines = [line for line in connect.split("\r\n") if line and not line.startswith("Completed in")]
    # The two attempts of a host finish in either order.
    check(sorted(lines) == sorted(expected), f"complete: connect lines {lines}")
    check(listener.accepted >= 1, "complete: the game port saw the connect")
    check(re.search(r"\*--> " + system + r"(pathping|tracert)\.exe\" .*127\.0\.0\.1 <--\*", body.get(TESTS[4], ""),
                    re.I) is not None, "complete: the trace runs by its full path on the resolved address")
    check(re.search(r"\*--> " + system + r"dxdiag\.exe\" /whql:off /t ", body.get(TESTS[5], ""), re.I) is not None,
          "complete: dxdiag by its full path")


def cancelled_run(ov, wine_run, addresses):
    web, game = addresses[3:5]
    server = web_server(web, body=False)
    listener = GameListener(game, hold=True)
    hosts = [web, game, web, UNRESOLVABLE, web, "127.0.0.1"]
    with tempfile.TemporaryDirectory() as folder:
        since = time.time() - 1
        child = run_diag(ov, wine_run, hosts, folder)
        window = dialog_window()
        check(window is not None, "cancel: the dialog is shown")
        end = time.monotonic() + 120
        while listener.accepted == 0 and time.monotonic() < end:
            time.sleep(0.1)
        check(listener.accepted > 0, "cancel: the connect test holds a connection")
        if window:
            press(window, "Escape")
        try:
            child.wait(60)
            ended = True
        except subprocess.TimeoutExpired:
            child.kill()
            ended = False
        check(ended, "cancel: Ov.exe ends by itself after the cancel")
        log = find_log(folder, since)
        server.shutdown()
        listener.close()
        check(log is not None, "cancel: NetworkDiag.log written")
        if not log:
            return
        with open(log, "rb") as f:
            text = f.read().decode("latin-1")
    print(text[-3000:])
    found = check_common("cancel", text)
    names = [n for n, _ in found]
    check(names == TESTS[:4] + ["Result"], f"cancel: sections {names}")
    body = dict(found)
    check("Invalid http response\r\n" in body.get(TESTS[2], ""),
          "cancel: a page without <body> in its first 64 KiB is invalid")
    check(body.get("Result") == "Test canceled\r\n<EOF>\r\n", f"cancel: result {body.get('Result')!r}")
    check(f"{UNRESOLVABLE} - address lookup failed" not in body.get(TESTS[3], ""),
          "cancel: no host after the cancelled one")


def unattended_run(ov, wine_run, addresses):
    """-devquitframes: nobody answers, so the window closes once the tests end, the log written."""
    silent = addresses[5]
    with tempfile.TemporaryDirectory() as folder:
        since = time.time() - 1
        child = run_diag(ov, wine_run, [silent] * 5 + ["127.0.0.1"], folder, ["-devquitframes", "1"])
        try:
            code = child.wait(300)
        except subprocess.TimeoutExpired:
            child.kill()
            code = None
        log = find_log(folder, since)
        text = open(log, "rb").read().decode("latin-1") if log else ""
    print(f"unattended: exit code {code}, log written {log is not None}")
    check(code == 0, f"unattended: the run ended with {code} (None: the window waited)")
    check(text.endswith("Test complete\r\n<EOF>\r\n"), "unattended: the log is complete")


def exit_wins(ov, wine_run):
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, "Ov.exe")
        shutil.copy(ov, exe)
        since = time.time() - 1
        code = subprocess.run([wine_run, exe, "-exit", "-diag"], cwd=folder, timeout=60,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        check(code == 0 and find_log(folder, since) is None, "-exit with -diag: ends without running the tests")


def main():
    ov, wine_run = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("needs a display")
        return 1
    exit_wins(ov, wine_run)
    addresses = loopback_addresses(6)
    complete_run(ov, wine_run, addresses)
    cancelled_run(ov, wine_run, addresses)
    unattended_run(ov, wine_run, addresses)
    return summary("diagnostic utility")


if __name__ == "__main__":
    sys.exit(main())
