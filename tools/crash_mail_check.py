#!/usr/bin/python3
"""The crash-report window and its mail, checked from outside: a child test program asserts under
the X display, the script reads the window (screenshot, size), types notes and presses its buttons
(xdotool), and a real SMTP server (aiosmtpd, Debian's python3-aiosmtpd) or a fake peer receives.

Usage: crash_mail_check.py send|reject|silent|relay <test_Base_rtl.exe> <wine-run>
"""
import email
import email.policy
import os
import queue
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smtp_fake_peer  # noqa: E402
from check_util import check, summary  # noqa: E402

SENT_TEXT = "Your error log has been sent to Tallomer. Your help is appreciated!"
FAILED_TEXT = "An error prevented your email from being sent to Tallomer!"
RECIPIENTS = ["first@example.invalid", "second@example.invalid"]
NOTES = ["first line", ".", "after the dot"]


class Sink:
    """A real SMTP server on 127.0.0.x, port 25, keeping every message it is given."""

    def __init__(self, reject):
        from aiosmtpd.controller import Controller
        self.reject = reject
        self.messages = []
        for _ in range(20):
            self.host = "127.0.0.%d" % random.randint(2, 250)
            self.controller = Controller(self, hostname=self.host, port=25)
            try:
                self.controller.start()
                return
            except (OSError, RuntimeError):
                continue
        raise RuntimeError("no free loopback address for port 25")

    async def handle_DATA(self, server, session, envelope):
        self.messages.append({"helo": session.host_name, "from": envelope.mail_from,
                              "to": list(envelope.rcpt_tos), "data": envelope.original_content})
        return "554 rejected by the test" if self.reject else "250 OK"

    def stop(self):
        self.controller.stop()


class Child:
    """The test program running one disabled child test; its output lines arrive on a queue."""

    def __init__(self, program, wine_run, test, settings, folder):
        env = dict(os.environ)
        env.pop("OV_CRASH_HEADLESS", None)
        env["OV_CRASH_WINDOW_TRACE"] = "1"
        env["OV_TEST_DATA_FOLDER"] = "Z:" + folder.replace("/", "\\")
        env.update(settings)
        self.lines = queue.Queue()
        self.output = []
        self.process = subprocess.Popen(
            [wine_run, program, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            self.output.append(line)
            self.lines.put(line)

    def wait_line(self, prefix, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.time()))
            except queue.Empty:
                break
            if line.startswith(prefix):
                return line
        return None

    def finish(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def geometry(window):
    found = dict(re.findall(r"(Position|Geometry): (\S+)", xdotool("getwindowgeometry", window)))
    x, y = (int(v) for v in found["Position"].split(","))
    w, h = (int(v) for v in found["Geometry"].split("x"))
    return x, y, w, h


def find_window(name, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = xdotool("search", "--name", "^%s$" % re.escape(name)).split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def screenshot_colours(x, y, w, h, path):
    """Distinct colours in the area of the screen, saved as a picture for a look afterwards."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    subprocess.run(["convert", "xwd:-", "-crop", "%dx%d+%d+%d" % (w, h, x, y), path], input=xwd, check=True)
    histogram = subprocess.run(["convert", path, "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True, check=True).stdout
    return [line for line in histogram.splitlines() if line.strip()]


def run_window(program, wine_run, settings, folder, expect_message, type_notes=True):
    """Shows the report window, checks it on the screen, opens the details and presses Send."""
    child = Child(program, wine_run, "EdMailChild.DISABLED_AssertsWithReportWindow", settings, folder)
    name = os.path.basename(program)
    shown = child.wait_line("report window: shown")
    window = shown and find_window(name)
    if not check(window is not None, "no report window appeared"):
        child.process.kill()
        return child, None
    x, y, w, h = geometry(window)
    colours = screenshot_colours(x, y, w, h, os.path.join(folder, "report-window.png"))
    check(w > 500 and h > 150, "report window of %dx%d" % (w, h))
    check(len(colours) > 3, "the report window's area of the screenshot is nearly uniform")

    xdotool("windowfocus", window)
    time.sleep(0.3)
    if type_notes:
        for i, text in enumerate(NOTES):
            if i:
                xdotool("key", "Return")
            xdotool("type", "--delay", "30", text)
    xdotool("key", "alt+w")
    for _ in range(50):
        if geometry(window)[3] > h + 100:
            break
        time.sleep(0.1)
    check(geometry(window)[3] > h + 100, "the details button did not enlarge the window")
    xdotool("key", "alt+s")
    sending = child.wait_line("report window: send: ")
    check(sending is not None, "the Send button started nothing")
    message = child.wait_line("report window: message: ", timeout=90)
    check(message == "report window: message: " + expect_message, "the window said %r" % message)
    time.sleep(0.5)
    xdotool("key", "Return")  # the message box
    return child, window


def expect_mail(sink, line_of_assertion):
    check(len(sink.messages) == 1, "%d mails arrived, not one" % len(sink.messages))
    if not sink.messages:
        return
    mail = sink.messages[0]
    check(mail["helo"] == "example.invalid", "helo %r" % mail["helo"])
    check(mail["from"] == "noreply@example.invalid", "mail from %r" % mail["from"])
    check(mail["to"] == RECIPIENTS, "recipients %r" % mail["to"])
    message = email.message_from_bytes(mail["data"], policy=email.policy.compat32)
    subject = message["Subject"]
    check(re.fullmatch(r"Error:Assertion test_Base_rtl\.exe \(EdMailChildTest\.cpp:\d+\) \(notes\)", subject or ""),
          "subject %r" % subject)
    check(message["Content-Type"] == 'text/plain; charset="utf-8"', "content type %r" % message["Content-Type"])
    body = message.get_payload()
    for part in ["*--> Crash <--*\r\n", "Assertion: mail child assertion\r\n", "*--> System <--*\r\n",
                 "*--> Error Logs <--*\r\n", "before the mail child's assertion",
                 "\r\n*--> Email from <--*\r\nplayer@example.invalid\r\n\r\n",
                 "User notes:\r\n" + "\r\n".join(NOTES) + "\r\n"]:
        check(part in body, "no %r in the mail's body" % part)


def case_send(program, wine_run, folder):
    sink = Sink(reject=False)
    try:
        settings = {"OV_TEST_MAIL_ENDPOINT": sink.host, "OV_TEST_MAIL_RECIPIENTS": " ; ".join(RECIPIENTS)}
        child, window = run_window(program, wine_run, settings, folder, SENT_TEXT)
        code = child.finish()
        check(code == 1, "the asserting child ended with %r, not 1" % code)
        time.sleep(0.5)
        expect_mail(sink, None)
    finally:
        sink.stop()
    check(os.path.exists(os.path.join(folder, "Tallomer.log")), "no crash log")


def case_reject(program, wine_run, folder):
    sink = Sink(reject=True)
    try:
        settings = {"OV_TEST_MAIL_ENDPOINT": sink.host + ":25", "OV_TEST_MAIL_RECIPIENTS": RECIPIENTS[0]}
        child, window = run_window(program, wine_run, settings, folder, FAILED_TEXT, type_notes=False)
        if window:
            time.sleep(0.5)
            check(child.process.poll() is None, "the window closed after a failed send")
            xdotool("key", "Escape")
        code = child.finish()
        check(code == 1, "the asserting child ended with %r, not 1" % code)
        check(len(sink.messages) == 1, "%d attempts reached the server, not one" % len(sink.messages))
    finally:
        sink.stop()


def case_silent(program, wine_run, folder):
    peer = smtp_fake_peer.SilentPeer(time_limit=60)
    settings = {"OV_TEST_MAIL_ENDPOINT": "127.0.0.1:%d" % peer.port, "OV_TEST_MAIL_LIMIT_MS": "3000"}
    started = time.time()
    child, window = run_window(program, wine_run, settings, folder, FAILED_TEXT, type_notes=False)
    countdown = [line for line in child.output if line.startswith("report window: button: ")]
    check("report window: button: Cancel send:3" in countdown, "no countdown from 3 seconds: %r" % countdown)
    if window:
        xdotool("key", "Escape")
    child.finish()
    check(time.time() - started < 50, "the deadline did not end the send")
    check(peer.received[:1] == b"\x08", "the peer on another port than 25 got %r first" % peer.received[:8])


def case_relay(program, wine_run, folder):
    peer = smtp_fake_peer.RelayPeer(time_limit=60)
    settings = {"OV_TEST_MAIL_ENDPOINT": "127.0.0.1:%d" % peer.port, "OV_TEST_MAIL_RECIPIENTS": ";".join(RECIPIENTS)}
    child = Child(program, wine_run, "EdMailChild.DISABLED_SendsDirectly", settings, folder)
    check(child.wait_line("mail result ") == "mail result 0", "the send through the relay failed")
    child.finish()
    peer.wait(10)
    raw = peer.received
    check(getattr(peer, "lead", b"") == b"\x08", "no leading byte 8")
    commands = [line for line in raw.split(b"\r\n") if line.split(b":")[0] in
                (b"helo example.invalid", b"mail from", b"rcpt to", b"data", b"quit")]
    check(commands == [b"helo example.invalid", b"mail from:<noreply@example.invalid>",
                       b"rcpt to:<first@example.invalid>", b"rcpt to:<second@example.invalid>", b"data", b"quit"],
          "commands %r" % commands)
    check(b"Subject: Error:Deadlock Ov.exe (EdError.cpp:1301)\r\n" in raw, "no deadlock subject")
    check(b"\r\nDeadlock\r\n..\r\n..starts with a dot\r\n" in raw, "the body's dot lines were not doubled")
    check(raw.endswith(b"\r\n.\r\nquit\r\n"), "the message did not end with the dot line and quit")


def main():
    case, program, wine_run = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as folder:
        {"send": case_send, "reject": case_reject, "silent": case_silent, "relay": case_relay}[case](
            program, wine_run, folder)
    return summary(case)


if __name__ == "__main__":
    sys.exit(main())
