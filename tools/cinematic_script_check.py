"""The cinematic script interpreter's checks, run by cinematic_check.py: camera paths of built
scripts at 60 Hz against the builder's camera model and the edge cases of the keys and groups;
one script per command for the client's table of their effects; damaged scripts with characters.
"""
import math
import os
import random

import cinematic_script as cs
from check_util import check, run_writer

FRAME = cs.f32(1.0 / 60.0)
SEED = 196
UNITS, RADIANS = 1e-3, 1e-4


def key23(ms, distance, yaw, pitch, mode, section=1):
    return {'op': 23, 'section': section, 'ms': ms, 'a': distance, 'b': yaw, 'c': pitch, 'd': mode}


def fov25(ms, degrees, mode, section=1):
    return {'op': 25, 'section': section, 'ms': ms, 'a': degrees, 'b': mode}


def wait(ms, section=1):
    return {'op': 1, 'section': section, 'ms': ms, 'a': 0}


class Path:
    """A script played for `frames` frames: sections started before the given frames, character
    tokens bound to agents, and views (agent, appearance time, start point, speed, height)."""

    def __init__(self, name, description, frames, starts=((0, 1),), tokens=(), views=(),
                 eye=(900.0, -300.0, -600.0), look=(100.0, 200.0, -50.0)):
        self.name, self.description, self.frames = name, description, frames
        self.starts, self.tokens, self.views, self.eye, self.look = list(starts), list(tokens), list(views), eye, look

    def line(self):
        words = [cs.build(self.description).hex()] + ['%r' % v for v in self.eye + self.look] + [str(self.frames)]
        words += [str(len(self.starts))] + ['%d %d' % s for s in self.starts]
        words += [str(len(self.tokens))] + ['%d %d' % t for t in self.tokens]
        words += [str(len(self.views))]
        for agent, appear, start, speed, height in self.views:
            words += [str(agent), '%r' % appear] + ['%r' % v for v in start + speed] + ['%r' % height]
        return ' '.join(words)

    def view_at(self, agent, t):
        for a, appear, start, speed, height in self.views:
            if a == agent and t >= cs.f32(appear):
                return tuple(start[i] + speed[i] * t for i in range(3)), height
        return None

    def model_frames(self):
        """The model's camera of every frame: eye, look-at point, field of view, moving."""
        model = cs.CameraModel(self.description, self.eye, self.look, dict(self.tokens), self.view_at)
        out, shown = [], None
        for frame in range(self.frames):
            for at, section in self.starts:
                if at == frame:
                    model.start_section(section)
            model.advance(FRAME)
            camera = model.get_camera()
            if camera is None:
                # A distance of 0: the client shows the camera before it again.
                camera = (shown[0], shown[1], camera_fov(model), model.moving)
            shown = camera
            out.append(camera)
        return out


def camera_fov(model):
    f = model.fov
    return cs.DEFAULT_FOV if f < cs.MIN_FOV or f > cs.MAX_CAMERA_FOV else f


def random_path(rng, n):
    """Camera keys of every mode byte (n picks which ones come first), field-of-view keys with
    starts and angles out of range, look-at keys of every kind on a view that moves."""
    modes = [(n * 7 + i) % 32 for i in range(32)]
    commands = [{'op': 8, 'token': 4, 'x': rng.randrange(-800, 800), 'y': rng.randrange(-800, 800),
                 'z': rng.randrange(-100, 0)},
                {'op': 8, 'token': 6, 'x': rng.randrange(-800, 800), 'y': rng.randrange(-800, 800), 'z': -20}]
    ms = 0
    for i in range(rng.randrange(5, 9)):
        commands.append(key23(ms, rng.randrange(80, 1500), rng.randrange(-180, 181), rng.randrange(-60, 61),
                              modes[i] if i else 0))
        if rng.random() < 0.2:
            commands.append({'op': 24, 'section': 1, 'ms': ms + rng.randrange(1, 400), 'd': modes[(i + 9) % 32]})
        ms += rng.choice([0, rng.randrange(300, 1500)])
    ms = 0
    for i in range(rng.randrange(2, 6)):
        commands.append(fov25(ms, rng.choice([rng.randrange(-128, 128), 20, 0, 127, 60, 100]), modes[(i * 5) % 32]))
        if rng.random() < 0.3:
            commands.append({'op': 26, 'section': 1, 'ms': ms + 200, 'b': modes[(i * 3) % 32]})
        ms += rng.randrange(200, 1500)
    ms = 0
    for i in range(rng.randrange(3, 7)):
        mode = modes[(i * 11 + 3) % 32]
        kind = rng.choice([29, 29, 30, 31, 32, 33])
        c = {'op': kind, 'section': 1, 'ms': ms}
        if kind in (29, 33):
            c['a'] = rng.choice([1, 1, 1, 3])  # token 3 is never defined
        if kind in (30, 31):
            c['a'] = rng.choice([4, 6, 6, 9])  # position token 9 is never defined
        if kind == 31:
            c['c'] = rng.choice([1, 2])  # token 2's agent has no view
        if kind != 33:
            c['b'] = mode
        commands.append(c)
        ms += rng.randrange(300, 1500)
    # Section 2 moves on from where section 1 has got to.
    second = rng.randrange(120, 300)
    commands.append(key23(rng.randrange(300, 1500), rng.randrange(80, 1200), rng.randrange(-180, 181),
                          rng.randrange(-45, 46), modes[(n + 5) % 32], section=2))
    commands.append(fov25(rng.randrange(100, 900), rng.randrange(35, 120), modes[(n + 8) % 32], section=2))
    commands.append({'op': 29, 'section': 2, 'ms': rng.randrange(0, 900), 'a': 1, 'b': modes[(n + 1) % 32]})
    appear = rng.choice([0.0, 0.0, round(rng.uniform(0.5, 3.0), 3)])
    speed = (rng.uniform(-150, 150), rng.uniform(-150, 150), rng.uniform(-5, 5))
    views = [(31, appear, (rng.uniform(-600, 600), rng.uniform(-600, 600), -30.0), speed, rng.uniform(20, 90))]
    return Path('path%d' % n, {'header': rng.choice([0, 1]), 'commands': commands}, 480,
                starts=[(0, 1), (second, 2)], tokens=[(1, 31), (2, 32)], views=views)


EDGES = [
    # 170 degrees to -170 degrees the shorter way: 20 degrees through 180.
    Path('yaw', {'header': 0, 'commands': [key23(0, 300, 170, 20, 0), key23(2000, 300, -170, 20, 1)]}, 150,
         look=(0.0, 0.0, 0.0)),
    # Mode bits 3-4 = 1: e cubed, 1/8 of the way at half time.
    Path('ease', {'header': 0, 'commands': [key23(0, 100, 0, 0, 0), key23(2000, 900, 0, 0, 0x08)]}, 150,
         look=(0.0, 0.0, 0.0)),
    # 20 degrees is replaced by 75; 120 stays, and 127, the most a key's one signed byte holds (the
    # camera's limit of 135 is beyond any key's); -100 is below 30 degrees.
    Path('fov', {'header': 0, 'commands': [fov25(0, 20, 0), fov25(1000, 120, 0), fov25(2000, 127, 0),
                                           fov25(2500, -100, 0), wait(3000)]},
         180),
    # A group with its own command 90 of count 3 runs three times more, each 1 s on.
    Path('group', {'header': 1, 'commands': [
        {'op': 34, 'group': 5, 'section': 1, 'ms': 0, 'a': 'Go', 'b': 1},
        {'op': 1, 'group': 5, 'section': 1, 'ms': 200, 'a': 0},
        {'op': 90, 'group': 5, 'section': 1, 'ms': 1000, 'a': 3}]}, 330),
    # A look-at on a character that appears at 1 s keeps the point before, then resolves.
    Path('late', {'header': 0, 'commands': [{'op': 29, 'section': 1, 'ms': 0, 'a': 1, 'b': 0}, wait(3000)]}, 120,
         tokens=[(1, 31)], views=[(31, 1.0, (200.0, 300.0, -10.0), (0.0, 0.0, 0.0), 40.0)], look=(0.0, 0.0, 0.0)),
    # A camera of distance 0 keeps the camera before it.
    Path('zero', {'header': 0, 'commands': [key23(0, 400, 30, 10, 0), key23(500, 0, 30, 10, 0),
                                            key23(1000, 200, 60, 10, 0)]}, 90),
]


def read_frames(lines):
    out = []
    for line in lines:
        v = line.split()
        out.append(([float(x) for x in v[0:3]], [float(x) for x in v[3:6]], float(v[6]), int(v[7]), int(v[8])))
    return out


def compare(path, got):
    want = path.model_frames()
    if not check(len(got) == len(want), '%s: %d frames for %d' % (path.name, len(got), len(want))):
        return False
    for i, (g, w) in enumerate(zip(got, want)):
        eye, look, fov, flags, _ = g
        off = max(max(abs(eye[k] - w[0][k]) for k in range(3)), max(abs(look[k] - w[1][k]) for k in range(3)))
        if off > UNITS or abs(fov - w[2]) > RADIANS or bool(flags & 2) != w[3]:
            check(False, '%s frame %d: got eye %s look %s fov %.6f flags %d; model %s %s %.6f %s' % (
                path.name, i, eye, look, fov, flags, [round(x, 4) for x in w[0]], [round(x, 4) for x in w[1]],
                w[2], w[3]))
            return False
    return True


def frame_time(i):
    t = cs.f32(0.0)
    for _ in range(i + 1):
        t = cs.f32(t + FRAME)
    return t


def check_edges(results):
    # The yaw goes through 180 degrees: every frame's within 10 degrees of it, 180 itself at 1 s.
    frames = results['yaw']
    yaws = [math.atan2(f[0][1] - f[1][1], f[0][0] - f[1][0]) for f in frames]
    check(all(abs(abs(y) - math.pi) <= math.radians(10) + 1e-4 for y in yaws), 'the yaw turned the long way')
    check(abs(abs(yaws[59]) - math.pi) < 1e-3, 'at 1 s the yaw is %.4f, not 180 degrees' % math.degrees(yaws[59]))
    check(abs(math.degrees(yaws[29]) - 175.0) < 0.1, 'at 0.5 s the yaw is %.3f, not 175' % math.degrees(yaws[29]))
    # Ease in at half time: 1/8 of the way from 100 to 900.
    distance = [math.dist(f[0], f[1]) for f in results['ease']]
    check(abs(distance[59] - 200.0) < 0.01, 'ease in at half time: distance %.4f, not 200' % distance[59])
    # Field of view: 75 degrees for 20, 120 and 127 as they are, 75 for -100.
    fovs = [f[2] for f in results['fov']]
    check(abs(fovs[30] - 1.3089969) < 1e-6, '20 degrees gave %.6f' % fovs[30])
    check(abs(fovs[90] - math.radians(120)) < 1e-5, '120 degrees gave %.6f' % fovs[90])
    check(abs(fovs[140] - math.radians(127)) < 1e-5, '127 degrees gave %.6f' % fovs[140])
    check(abs(fovs[170] - 1.3089969) < 1e-6, '-100 degrees gave %.6f' % fovs[170])
    # The group's subtitle: at 0 and three times more at 1, 2 and 3 s.
    counts = [f[4] for f in results['group']]
    shown = [frame_time(i) for i in range(len(counts)) if counts[i] > (counts[i - 1] if i else 0)]
    check(len(shown) == 4 and all(abs(a - b) < 1.5 * FRAME for a, b in zip(shown, [0.0, 1.0, 2.0, 3.0])),
          'the group showed its subtitle at %s, not 0, 1, 2 and 3 s' % shown)
    check(counts[-1] == 4, '%d subtitles in 5.5 s, not 4' % counts[-1])
    # The late character: the start point until it appears, then its point 0.75 of its height up.
    late = results['late']
    check(all(f[1] == [0.0, 0.0, 0.0] for f in late[:58]), 'the look-at point moved before the character appeared')
    check(all(max(abs(a - b) for a, b in zip(f[1], [200.0, 300.0, -40.0])) < 1e-4 for f in late[60:]),
          'the look-at point did not resolve to the character: %s' % late[60][1])
    zero = results['zero']
    check(zero[40][0] == zero[25][0] and zero[40][1] == zero[25][1], 'a distance of 0 moved the camera')


def check_paths(launcher, program, folder):
    rng = random.Random(SEED)
    paths = [random_path(rng, n) for n in range(20)] + EDGES
    with open(os.path.join(folder, 'paths.txt'), 'w') as f:
        f.write(''.join(p.line() + '\n' for p in paths))
    if not check(run_writer(launcher, program, '*CiCliScriptForPython.DISABLED_CameraPaths', 'OV_CINEMATIC_DIR',
                            folder), 'the camera path run failed'):
        return
    with open(os.path.join(folder, 'paths_out.txt')) as f:
        blocks = f.read().split('end\n')[:-1]
    if not check(len(blocks) == len(paths), '%d camera paths for %d scripts' % (len(blocks), len(paths))):
        return
    results = {}
    same = 0
    for path, block in zip(paths, blocks):
        results[path.name] = read_frames(block.splitlines())
        same += compare(path, results[path.name])
    check_edges(results)
    print('camera paths: %d of %d scripts equal the model at 60 Hz (seed %d)' % (same, len(paths), SEED))


def command(op, **fields):
    return dict({'op': op, 'group': 0, 'section': 1, 'ms': 500}, **fields)


COMMAND_ROWS = {
    'wait': [command(1, a=0)],
    'fade_in': [command(10, a=250)],
    'fade_out': [command(11, a=1500)],
    'fade_out_preset3': [command(12, a=750, b=3)],
    'fade_out_preset12': [command(12, a=750, b=12)],
    'category_fade': [command(13, a=2, b=50, c=2000)],
    'category_fade_selector4': [command(13, a=4, b=50, c=2000)],
    'category_fade_level101': [command(13, a=2, b=101, c=2000)],
    'sound_plain': [command(14, a=70001, b=40)],
    'sound_at_character': [command(15, a=1, b=70001, c=100)],
    'sound_kind3': [command(16, a=70001, b=40)],
    'sound_at_position': [command(17, a=5, b=70001, c=100)],
    'sound_kind4': [command(18, a=70001, b=100)],
    'sound_loop': [command(19, a=1, b=70001, c=100)],
    'sound_loop_undefined': [command(19, a=9, b=70001, c=100)],
    'sound_file_0': [command(14, a=0, b=100)],
    'env_fade': [command(20, a=3, b=4, c=1500)],
    'shake': [command(21, a=10, b=2000)],
    'view_values': [command(22, a=7, b=50, c=1250)],
    'height_from_character': [command(27, a=1)],
    'height_missing_agent': [command(27, a=2)],
    'height_reset': [command(27, a=1), dict(command(28), ms=700)],
    'camera_distance_0': [dict(command(23, a=0, b=30, c=20, d=0))],
    'fov_0': [command(25, a=0, b=0)],
    'subtitle': [command(34, a='Hi', b=3)],
    'opacity': [command(37, a=1, b=40, c=300)],
    'opacity_undefined': [command(37, a=9, b=40, c=300)],
    'say': [command(40, a=1, b='Hi')],
    'say_voice': [command(41, a=1, b='Hi', c='Lo')],
    'equip': [command(44, a=1, b=1)],
    'animate': [command(50, a=1, b=77)],
    'animate_loop': [command(51, a=1, b=77)],
    'animate_offset': [command(52, a=1, b=77, c=3)],
    'animate_loop_offset_0': [command(53, a=1, b=77, c=0)],
    'pose': [command(54, a=2)],
    'sequence': [command(55, a=1, b=88)],
    'sequence_query': [command(56, a=1, b=88)],
    'sequence_param': [command(57, a=1, b=88, c=60)],
    'sequence_loop': [command(58, a=1, b=88)],
    'caption': [command(76, a='T', b='B!', c=2500)],
    'post_blend_in': [command(82, a=400)],
    'post_amount': [command(83, a=70)],
    'post_pair': [command(84, a=30, b=110)],
    'post_blend_out': [command(85, a=600)],
    'post_color': [command(86, a=20, b=90, c=6)],
    'terrain_update': [command(89, a=1)],
    'group_repeat_0': [command(90, a=0)],
    'undefined_token': [command(op, a=9, b=77, c=1) for op in (44, 50, 52, 54, 55, 57)],
}


def check_commands(launcher, program, folder):
    with open(os.path.join(folder, 'commands.txt'), 'w') as f:
        for name, commands in COMMAND_ROWS.items():
            position = {'op': 8, 'token': 5, 'x': 10, 'y': 20, 'z': 30}
            f.write('%s %s\n' % (name, cs.build({'header': 1, 'commands': [position] + commands}).hex()))
    check(run_writer(launcher, program, '*CiCliScriptForPython.DISABLED_Commands', 'OV_CINEMATIC_DIR', folder),
          'the command table failed')
    print('command table: %d scripts' % len(COMMAND_ROWS))


def mutant(rng):
    """A damaged or random script: groups that repeat themselves, camera keys of distance 0,
    fields of view of 0, equal key times, command 13 out of range, undefined tokens."""
    d = cs.random_script(rng, rng.randrange(1, 14))
    d['header'] = 1
    extra = []
    group = rng.randrange(4)
    for _ in range(rng.randrange(3)):
        extra.append({'op': 90, 'group': group, 'section': 1, 'ms': rng.choice([0, 0, 10, 500]),
                      'a': rng.choice([1, 3, 255])})
    ms = rng.choice([0, 100])
    extra += [key23(ms, 0, 0, 0, rng.randrange(32)), key23(ms, rng.randrange(2), 90, 45, rng.randrange(32)),
              fov25(ms, 0, rng.randrange(32)), fov25(ms, rng.randrange(-128, 128), rng.randrange(32)),
              command(13, a=rng.randrange(256), b=rng.randrange(256), c=rng.randrange(3000), group=group),
              command(rng.choice([15, 19, 27, 29, 33, 37, 50]), a=rng.randrange(12), b=70001, c=1, group=group),
              command(41, a=rng.randrange(4), b='Ya', c='Yo', group=group)]
    for c in extra:
        c['section'] = 1
        if c['op'] in (29, 33):
            c = {'op': c['op'], 'group': group, 'section': 1, 'ms': ms, 'a': c['a'] & 0xFF, 'b': 1}
            if c['op'] == 33:
                del c['b']
        d['commands'].insert(rng.randrange(len(d['commands']) + 1), c)
    for c in d['commands']:
        if c['op'] not in cs.POSITION_OPS and rng.random() < 0.7:
            c['section'] = 1
    data = cs.build(d)
    return cs.damage(rng, data, d) if rng.random() < 0.3 else data


def check_mutation(launcher, program, folder):
    rng = random.Random(SEED)
    lines = [mutant(rng).hex() or '-' for _ in range(20000)]
    with open(os.path.join(folder, 'script_mutants.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print('cinematic script mutation: seed %d, %d scripts' % (SEED, len(lines)))
    check(run_writer(launcher, program, '*CiCliScriptForPython.DISABLED_Mutation', 'OV_CINEMATIC_DIR', folder),
          'the script mutation run failed')
