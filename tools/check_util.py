"""What the host-side checks share: failed checks are printed at once and collected."""
import json
import os
import struct
import subprocess
import sys
import tempfile

failures = []
CHECKOUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tool_packages(checkout=CHECKOUT):
    """scripts/tools.txt: {program the checks call: its Debian package}."""
    with open(os.path.join(checkout, "scripts", "tools.txt"), encoding="utf-8") as f:
        rows = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return {program: package for program, package in rows}


def _say_missing_program(kind, error, trace):
    """A check that cannot start a program names it and its package before the traceback."""
    if issubclass(kind, FileNotFoundError) and isinstance(error.filename, str):
        package = tool_packages().get(error.filename)
        if package:
            print(f"FAIL: the program {error.filename} is missing: Debian package {package} "
                  "(bash scripts/setup.sh installs it)", flush=True)
    sys.__excepthook__(kind, error, trace)


sys.excepthook = _say_missing_program


def windows_path(path):
    """A host path as Windows programs under Wine see it (the Linux root is drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL:", text)
    return condition


def summary(what):
    """Prints the outcome of the checks of `what`; the process exit code."""
    if failures:
        print(f"{what}: {len(failures)} check(s) failed")
        return 1
    print(f"{what}: all checks passed")
    return 0


def run_writer(launcher, exe, test_filter, variable, folder):
    """Runs a disabled writer test of a test program with `folder` in the environment variable."""
    env = dict(os.environ)
    env[variable] = windows_path(folder)
    command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                  f"--gtest_filter={test_filter}"]
    return subprocess.run(command, env=env).returncode == 0


def run_arguments(argv, doc):
    """(launcher, exe) of "--run [LAUNCHER] EXE", or None after printing the usage."""
    if len(argv) < 3 or argv[1] != "--run":
        print(doc)
        return None
    return (argv[2], argv[3]) if len(argv) == 4 else ("", argv[2])


def exchange(launcher, exe, test_filter, variable, name, lines):
    """Writes `lines` to NAME.txt in a temporary folder, runs the writer test on it and returns
    the lines of NAME_out.txt, or None when the program failed."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, exe, test_filter, variable, folder), "the test program failed"):
            return None
        with open(os.path.join(folder, name + "_out.txt")) as f:
            return f.read().splitlines()


def run_game_script(launcher, exe, test_filter, rules, variable, prepare=None, collect=None, wrapper=()):
    """Runs a loopback test of a test program against tools/game_server.py playing `rules`, with a
    file for the test to write named in the environment variable. `prepare` and `collect` see the
    test's folder before and after the run; `wrapper` is a command that runs the program in turn
    (another server's --run). (exit status, the server's log events, the text the test wrote)."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        if prepare:
            prepare(tmp)
        log, script, out = (os.path.join(tmp, n) for n in ("game.log", "script.json", "out.txt"))
        with open(script, "w") as f:
            json.dump({"rules": rules}, f)
        env = dict(os.environ)
        env[variable] = windows_path(out)
        status = subprocess.run([sys.executable, os.path.join(here, "game_server.py"), "--port", "0",
                                 "--limit", "240", "--log", log, "--script", script, "--run", *wrapper, launcher, exe,
                                 f"--gtest_filter={test_filter}", "--gtest_brief=1"], env=env).returncode
        with open(log, encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
        text = open(out, encoding="utf-8").read() if os.path.exists(out) else ""
        if collect:
            collect(tmp)
    return status, events, text


def check_fixture(fixture, got, rewrite):
    """Compares what a test wrote with its reviewed fixture, which `rewrite` replaces first."""
    if rewrite:
        with open(fixture, "w", encoding="utf-8") as f:
            f.write(got)
    with open(fixture, encoding="utf-8") as f:
        want = f.read()
    return check(got == want, "model and notifications differ from the fixture:\n--- got\n%s--- want\n%s" % (got, want))


# ---- Ov.exe's archive ---------------------------------------------------------------------------

COMPOSITE_DATA_FILE = 13290


def ov_content(exe=None):
    """The folder of the content the generator wrote for the build of `exe` (build/<arch>/content
    beside build/<arch>/src/Ov.exe), else this checkout's x86_64 build's."""
    here = os.path.dirname(os.path.abspath(__file__))
    folders = [os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(exe))), "content")] if exe else []
    folders.append(os.path.join(os.path.dirname(here), "build", "x86_64", "content"))
    for folder in folders:
        if os.path.exists(os.path.join(folder, "composites", f"{COMPOSITE_DATA_FILE}.bin")):
            return folder
    raise FileNotFoundError(f"no generated composite data file in {folders} (build the target content)")


def ov_start_files(exe=None):
    """{file id: bytes} that a run of Ov.exe reads from its archive at start-up and that checks
    without downloads do not fetch: the composite data file the content generator wrote for the
    build (see ov_content)."""
    with open(os.path.join(ov_content(exe), "composites", f"{COMPOSITE_DATA_FILE}.bin"), "rb") as f:
        return {COMPOSITE_DATA_FILE: f.read()}


def ov_ui_files(exe=None):
    """{file id: bytes} that the UI's start and the root frame read from the archive: the form file
    and the root's art (message-box icons, window buttons, cursors) the content generator wrote."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "content"))
    import ids
    content = ov_content(exe)
    paths = {ids.FILE_FORMS: os.path.join(content, "forms", f"{ids.FILE_FORMS}.ini")}
    paths.update({i: os.path.join(content, "uiart", f"{i}.tga") for i in ids.ROOT_ART_FILES})
    found = {}
    for file_id, path in paths.items():
        with open(path, "rb") as f:
            found[file_id] = f.read()
    return found


# The bloated Path section's chunk id: section 8, variant 2.
PATH_CHUNK = 0x20000008


def ov_path_map(exe=None):
    """The generator's map as the client bloats it (tools/MapTool run on it) with its Path chunk
    put in as the generator's path maps, the body the path build will write (the stored map has
    no Path section, so the bloat has none of its own); made again when the map, the path body or
    the tool is newer. Its path."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import map_file
    content = ov_content(exe)
    terrain = os.path.join(content, "terrain")
    stored, body = os.path.join(terrain, "map.dat"), os.path.join(terrain, "map.path")
    tool = os.path.join(os.path.dirname(content), "tools", "OvMapTool.exe")
    out = os.path.join(terrain, "map.bloated")
    if os.path.exists(out) and all(os.path.getmtime(out) >= os.path.getmtime(p) for p in (stored, body, tool)):
        return out
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # Several checks may make it at once: each writes its own file and renames it into place.
    with tempfile.TemporaryDirectory(dir=terrain) as folder:
        bloated = os.path.join(folder, "client.map")
        run = subprocess.run([os.path.join(here, "scripts", "wine-test"), tool, windows_path(stored),
                              windows_path(bloated)], capture_output=True, text=True, timeout=300)
        if run.returncode != 0 or not os.path.exists(bloated):
            raise RuntimeError(f"OvMapTool does not bloat {stored}: {run.stderr[-400:]}")
        with open(bloated, "rb") as f, open(body, "rb") as g:
            replaced = map_file.put(f.read(), PATH_CHUNK, g.read())
        if replaced is None:
            raise RuntimeError(f"the client's bloat of {stored} is not a map container")
        with open(os.path.join(folder, "map.bloated"), "wb") as f:
            f.write(replaced)
        os.replace(os.path.join(folder, "map.bloated"), out)
    return out


def ov_map_files(exe=None, profile="test"):
    """The generator's map file, its cache stream (see ov_path_map: the program loads that and so
    real path data), its terrain textures, its sky's pictures and its minimap (the profile's own
    where it has them) as (id, path) pairs, with the map's id. The cache
    stream's id is "<id>.1", after the stored stream, whose import drops it."""
    import json
    terrain = os.path.join(ov_content(exe), "terrain")
    with open(os.path.join(terrain, "map.json")) as f:
        map_id = json.load(f)["map_file"]
    pairs = [(map_id, os.path.join(terrain, "map.dat")), (f"{map_id}.1", ov_path_map(exe))]
    own = os.path.join(ov_content(exe), profile, "terrain")

    def files(name, ending):
        found = {}
        for folder in [os.path.join(terrain, name)] + ([os.path.join(own, name)] if profile != "test" else []):
            if os.path.isdir(folder):
                found.update((int(n.split(".")[0]), os.path.join(folder, n)) for n in os.listdir(folder)
                             if n.endswith(ending))
        return sorted(found.items())
    return map_id, pairs + files("textures", ".qttx") + files("sky", ".tga") + files("minimap", ".dds")


def ov_write_archive(path, exe=None, files=None):
    """A new archive at `path` holding the start-up files, the UI's files and `files` ({id: bytes})."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import archive
    with open(path, "wb") as f:
        f.write(archive.pack({**ov_start_files(exe), **ov_ui_files(exe), **(files or {})}))


def archive_import(wine_run, tool, archive_path, pairs, timeout=300):
    """OvArchiveTool importing the flat [id, path, id, path, ...] into the archive through a list
    beside it (a command line has room for a few hundred pairs only): the completed process."""
    list_path = archive_path + ".pairs"
    with open(list_path, "w", encoding="utf-8") as f:
        f.writelines(f"{pairs[i]} {pairs[i + 1]}\n" for i in range(0, len(pairs), 2))
    try:
        return subprocess.run([wine_run, tool, archive_path, "import", "@" + list_path], capture_output=True,
                              text=True, timeout=timeout)
    finally:
        os.remove(list_path)


def print_threads(env, program="Ov.exe"):
    """Prints the call stacks of the program's threads in the prefix of `env` (scripts/wine-threads):
    what a program that stopped answering waits on."""
    script = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts", "wine-threads")
    try:
        run = subprocess.run([script, program], env=env, capture_output=True, text=True, timeout=180)
        print(run.stdout[-20000:] or run.stderr[-2000:])
    except subprocess.TimeoutExpired:
        print(f"the threads of {program} could not be read in time")


def ov_copy(exe, folder, files=None):
    """Ov.exe copied into `folder` beside a new archive Ov.dat with the start-up files and `files`;
    the copy's path."""
    import shutil
    copy = os.path.join(folder, "Ov.exe")
    shutil.copy(exe, copy)
    ov_write_archive(os.path.join(folder, "Ov.dat"), exe, files)
    return copy


def ov_register_install(wine_run, env, program):
    """Registers `program` as the installed copy in the Wine prefix of `env`, so that a run with
    downloads updates it in place rather than asking to install itself elsewhere."""
    subprocess.run([wine_run, "reg", "add", r"HKLM\Software\Tallomer\Orvalis", "/v", "Path", "/d",
                    windows_path(program), "/f"], env=env, capture_output=True, timeout=300)


# The figures' and screens' checks look from above, as a player zoomed out and looking down: the
# camera's farthest follow distance, a steep pitch and a narrower field of view, so the ground fills
# the view behind the figures (the sky's clouds drift with the clock between runs).
FRAMING = ("-devcamframe", "900,0.588,45.84")


def f32(x):
    """x rounded to a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    """The bit pattern of x as a 32-bit float."""
    return struct.unpack("<I", struct.pack("<f", x))[0]
