#!/usr/bin/env python3
"""UI screens against the real downloader and tools/file_server.py on 127.0.0.1: a content set is
built and served with knobs that make the files come slowly or late, and the test program's loop
tests run with the server's port in the environment.

  ui_download_check.py loading --run LAUNCHER test_Ui_Loading.exe
      the loading screen while a map's files (the set's big file and twenty small ones) come in
      packets of 512 bytes, 10 ms apart (LdLoop.*)
  ui_download_check.py music --run LAUNCHER test_Ui_Pregame.exe
      the pre-game screen while its login music (archive file 134812, a short MP3 made by sox and
      lame) comes from a server that greets each connection only after 2 s (UiPregameMusicLoop.*)
  ui_download_check.py doll --run LAUNCHER test_Ui_Pregame.exe
      the creation doll while the model file of the creation character's torso (a generated model)
      comes from a server that greets each connection only after 2 s and then sends it in packets
      of 512 bytes, 10 ms apart (CrDollLoop.*)
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_server  # noqa: E402
from check_util import check, summary  # noqa: E402
from file_server_check import BIG, SMALL, Servers, free_port, make_source  # noqa: E402

MUSIC_FILE = 134812
DOLL_ITEM = 77
DOLL_FILE = 3900000 + DOLL_ITEM
MAP_FILES = [BIG] + SMALL[:20]


def music_source(src, run):
    """The set's one file: a second of a tone as an MP3."""
    os.makedirs(src)
    wav = os.path.join(src, "tone.wav")
    subprocess.run(["sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"],
                   check=True)
    subprocess.run(["lame", "-t", "--quiet", wav, os.path.join(src, str(MUSIC_FILE))], check=True)
    os.remove(wav)


def doll_source(src, run):
    """The set's one file: the generator's biggest model (the build's content beside the test
    program's folder) standing for the torso's model."""
    os.makedirs(src)
    models = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(run[-1]))), "content", "models")
    biggest = max((os.path.join(models, n) for n in os.listdir(models) if n.endswith(".mdl")), key=os.path.getsize)
    shutil.copyfile(biggest, os.path.join(src, str(DOLL_FILE)))


SCENARIOS = {
    "loading": {"source": lambda src, run: make_source(src, 20261217), "knobs": ("--chunk", "512", "--pause", "10"),
                "env": {"OV_LD_FILES": ",".join(str(b) for b in MAP_FILES)}, "port": "OV_LD_PORT",
                "filter": "LdLoop.*"},
    "doll": {"source": doll_source, "knobs": ("--delay", "2000", "--chunk", "512", "--pause", "10"),
             "env": {"OV_CR_DOLL_ITEM": str(DOLL_ITEM)}, "port": "OV_CR_DOLL_PORT", "filter": "CrDollLoop.*"},
    "music": {"source": music_source, "knobs": ("--delay", "2000"), "env": {}, "port": "OV_PREGAME_MUSIC_PORT",
              "filter": "UiPregameMusicLoop.*"},
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--run", nargs="+", required=True)
    args = parser.parse_args()
    run = [p for p in args.run if p]
    scenario = SCENARIOS[args.scenario]
    with tempfile.TemporaryDirectory(prefix="ov-ui-dn-") as work:
        src, served = os.path.join(work, "src"), os.path.join(work, "v1")
        scenario["source"](src, run)
        file_server.build_content(src, served, 1)
        port = free_port("127.0.0.1")
        servers = Servers(served, work, port)
        servers.start("127.0.0.1", *scenario["knobs"])
        env = dict(os.environ, OV_CRASH_HEADLESS="1", **scenario["env"])
        env[scenario["port"]] = str(port)
        try:
            # The string files the UI tests decode with are beside the test program.
            done = subprocess.run(run + ["--gtest_brief=1", "--gtest_filter=" + scenario["filter"]], env=env,
                                  cwd=os.path.dirname(os.path.abspath(run[-1])), capture_output=True, text=True,
                                  timeout=280)
        finally:
            servers.stop()
        out = done.stdout + done.stderr
        check(done.returncode == 0 and "PASSED" in done.stdout, "%s failed (%d):\n%s" % (args.scenario,
                                                                                      done.returncode, out[-4000:]))
        check("SKIPPED" not in out, "%s skipped:\n%s" % (args.scenario, out[-2000:]))
        with open(servers.logs[0]) as f:
            print(f.read()[-1500:])
    return summary("ui download " + args.scenario)


if __name__ == "__main__":
    sys.exit(main())
