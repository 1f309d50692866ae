#!/usr/bin/env python3
"""Runs the agent group's loopback test against tools/game_server.py: the server plays scenes
(moving creations, moves to points and to agents, turns, stops, removals, notices, new
identities, flags, teams, speeds, speed fractions with facing modes, facings and track points) in steps of
server time, each step closed by a notice to a beacon agent that tells the client how many ms of
frames to run, and waits for the client's answer (a frame-rate message) before the next step. The client
writes every agent's authoritative and display position, facing and stored values after each
step; this script checks them against its model (tools/agent_model.py): the authoritative copies
within 0.01 unit at every step, the display copies at the model's position once a scene has
settled; identity, flags and team of both copies at every step, the facing of the authoritative
copy at every step and of the display copy once settled. It sends the
checksums of arrived agents (and one wrong one), and withholds the server's time for 2 s of
frames, expecting messages 12 and 13 once each.

  gc_agent_check.py LAUNCHER TEST_PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from agent_model import Agent, bits, f32  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from game_server import GameServer  # noqa: E402

BEACON = 4000
STEP_MS = 100
INF = float('inf')
START = 1000
TOLERANCE = 0.01
FACING_TOLERANCE = 1e-4
END_REASON = 999


def create(agent, moving=None, t=START):
    """Message 33 for a model agent (moving: the leg's goal, started at t)."""
    goal, end, velocity = (INF, INF), 0, (0.0, 0.0)
    if moving:
        agent.move(t, *moving)
        goal, end, velocity = agent.goal, agent.end, (agent.vx, agent.vy)
    return [33, [agent.id, agent.identity, 1, agent.flags, (agent.x, agent.y), 0, agent.facing, agent.mode,
                 agent.speed, agent.fraction, bits(20.0), 0, bits(20.0), end, 0, t, 0, velocity, goal, 0, 0,
                 goal, 0]]


class Expected:
    """What the model says of an agent at a time."""

    def __init__(self, agent, t):
        self.position = agent.at(t)
        self.values = (agent.identity, agent.flags, agent.team)
        self.facing = agent.facing


class Scene:
    """The steps: messages sent before the step's server time and frames, and what the model
    says once the step has run: server time, every agent's position, whether the scene settled."""

    def __init__(self):
        self.t = START
        self.agents = {}
        self.steps = []   # (messages, server ms, frame ms)
        self.models = []  # (t, {agent: Expected}, settled)
        self.last_end = START

    def add(self, messages, ms=STEP_MS, frames=STEP_MS, settled=False):
        self.steps.append((messages, ms, frames))
        self.t += ms
        self.models.append((self.t, {a.id: Expected(a, self.t) for a in self.agents.values()}, settled))

    def move(self, agent, x, y, target=None):
        a = self.agents[agent]
        a.move(self.t, x, y)
        self.last_end = max(self.last_end, a.end)
        if target is None:
            return [42, [agent, (f32(x), f32(y)), 0, 0]]
        return [43, [agent, (f32(x), f32(y)), 0, 0, target]]

    def speed(self, agent, speed):
        self.agents[agent].set_speed(self.t, speed)
        a = self.agents[agent]
        if a.end:
            self.last_end = max(self.last_end, a.end)
        return [40, [agent, f32(speed)]]

    def speed_modifier(self, agent, fraction, mode):
        a = self.agents[agent]
        a.fraction, a.mode = f32(fraction), mode
        return [44, [agent, a.fraction, mode]]

    def facing(self, agent, x, y, mode):
        self.agents[agent].face((f32(x), f32(y)), mode)
        return [38, [agent, (f32(x), f32(y)), mode]]

    def track_point(self, agent, x, y):
        self.agents[agent].track_point(self.t, x, y)
        return [45, [agent, (f32(x), f32(y)), 0]]

    def run_until_settled(self):
        while self.t < self.last_end + 1500:
            self.add([])
        self.add([], settled=True)


def build():
    s = Scene()
    s.agents = {i: Agent(i, 1000, 1000 * i, 300) for i in range(1, 5)}
    s.agents[5] = Agent(5, 4000, 1000, 200)
    first = [[32, [START]], create(Agent(BEACON, 9000, 9000, 0))] + [create(s.agents[i]) for i in range(1, 5)]
    first.append(create(s.agents[5], moving=(4000, 2500)))
    s.last_end = s.agents[5].end
    first += [s.move(1, 2000, 1000), s.move(2, 2000, 2500), [47, [3, bits(1.0), bits(2.0)]]]
    s.agents[3].facing = None  # turning
    s.add(first)
    for _ in range(14):
        s.add([])
    s.agents[2].stop(s.t)
    s.add([[41, [2]], s.move(3, 1500, 3000), s.move(4, 1800, 4000, target=1), [46, [3]]])
    s.run_until_settled()
    # A removal, new legs for the ones left, a moving creation, a notice nobody has.
    del s.agents[4]
    s.agents[6] = Agent(6, 6000, 6000, 250)
    second = [[34, [4]], create(s.agents[6], moving=(6000, 7000), t=s.t), s.move(1, 2500, 1500),
              s.move(5, 4500, 2500), [35, [55, 1]]]
    s.last_end = max(s.last_end, s.agents[6].end)
    s.add(second)
    s.run_until_settled()
    # New stored values; a slower half-speed leg facing backward; a leg whose speed changes on
    # the way; a leg cut short by a track point; a standing agent set at a point and turned.
    s.agents[1].identity, s.agents[3].flags, s.agents[5].team = 0x20000123, 0x07, 0x616E696D
    third = [[37, [1, 0x20000123]], [39, [3, 0x07]], [48, [5, 0x616E696D]], s.speed_modifier(5, 0.5, 4),
             s.move(5, 4500, 3000), s.move(1, 3500, 1500), s.move(3, 2000, 3000), s.track_point(6, 6500, 6500),
             s.facing(6, 0, 2, 2)]
    s.add(third)
    for _ in range(5):
        s.add([])
    s.add([s.speed(1, 150), s.track_point(3, 1800, 3200), s.facing(2, 0, 2, 1)])
    s.run_until_settled()
    # The checksums of the arrived agents, and one wrong one.
    checks = [[36, [i, s.agents[i].checksum(s.t)]] for i in (1, 3, 5, 6)]
    checks.append([36, [1, s.agents[1].checksum(s.t) ^ 1]])
    s.add(checks, ms=0, frames=0, settled=True)
    # 2 s of frames without the server's time, then the time comes again.
    s.add([], ms=0, frames=2000, settled=True)
    s.add([], ms=2000, settled=True)
    s.add([], settled=True)
    return s


class AgentServer(GameServer):
    def __init__(self, scene, **kwargs):
        super().__init__(**kwargs)
        self.scene = scene
        self.handlers[11] = self.on_answer
        self.handlers[12] = self.on_clock_message
        self.handlers[13] = self.on_clock_message
        self.answers = threading.Condition()
        self.count = 0
        self.clock_messages = []
        self.problems = []
        self.finished = threading.Event()

    def on_answer(self, conn, msg, rule):
        with self.answers:
            self.count += 1
            self.answers.notify_all()

    def on_clock_message(self, conn, msg, rule):
        self.clock_messages.append(msg.code)

    def on_ready(self, conn, rule):
        threading.Thread(target=self.drive, args=(conn,), daemon=True).start()

    def drive(self, conn):
        try:
            for messages, ms, frames in self.scene.steps:
                for code, values in messages:
                    conn.send(code, values)
                if ms:
                    conn.send(31, [ms])
                with self.answers:
                    want = self.count + 1
                    conn.send(35, [BEACON, frames])
                    if not self.answers.wait_for(lambda: self.count >= want or conn.closed.is_set(), 20):
                        self.problems.append('no frame-rate answer')
                        break
            conn.send(35, [0, 0])
            self.finished.set()
        except Exception as e:  # a broken scene ends the test rather than hanging it
            self.problems.append(repr(e))
        conn.send(11, [END_REASON])


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def compare(scene, rows):
    """Checks the dump rows: step from 1, auth time, display time, agent, auth and display
    position, then of each copy identity, server flags, team and facing."""
    for row in rows:
        step, auth_t, _, agent = row[:4]
        t, expected, settled = scene.models[step - 1]
        if auth_t != t:
            check(False, 'step %d: authoritative time %d, model %d' % (step, auth_t, t))
            return
        if agent not in expected:
            check(False, 'step %d: agent %d is not in the model' % (step, agent))
            continue
        model = expected[agent]
        copies = [('authoritative', row[4:6], row[8:11], row[11:13], True),
                  ('display', row[6:8], row[13:16], row[16:18], settled)]
        for name, position, values, facing, exact in copies:
            where = 'step %d agent %d: %s' % (step, agent, name)
            if exact and not near(position, model.position, TOLERANCE):
                check(False, '%s (%.4f, %.4f), model (%.4f, %.4f)' % ((where,) + tuple(position) + model.position))
            if tuple(values) != model.values:
                check(False, '%s identity, flags, team %s, model %s' % (where, tuple(values), model.values))
            if exact and model.facing and not near(facing, model.facing, FACING_TOLERANCE):
                check(False, '%s facing (%.5f, %.5f), model (%.5f, %.5f)' % ((where,) + tuple(facing) + model.facing))


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    scene = build()
    server = AgentServer(scene, limit=120).start()
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, 'agents.txt')
        env = dict(os.environ, OV_GAME_PORT=str(server.port), OV_AGENT_DUMP=windows_path(dump))
        status = subprocess.run([launcher, program, '--gtest_filter=GcAgentLoopback.*', '--gtest_brief=1'],
                                env=env, timeout=240).returncode
        server.stop()
        lines = open(dump, encoding='utf-8').read().splitlines() if os.path.exists(dump) else []
    for problem in server.problems:
        check(False, problem)
    check(status == 0, 'the test program failed (%d)' % status)
    check(server.finished.is_set(), 'the scenes did not finish')
    rows, warnings = [], None
    for line in lines:
        words = line.split()
        if words[0] == 'sync_warnings':
            warnings = int(words[1])
            continue
        rows.append([int(w) for w in words[:4]] + [float(w) for w in words[4:8]] + [int(w) for w in words[8:11]] +
                    [float(w) for w in words[11:13]] + [int(w) for w in words[13:16]] + [float(w) for w in words[16:]])
    check(len({r[0] for r in rows}) == len(scene.steps), '%d steps dumped, %d played' % (len({r[0] for r in rows}),
                                                                                           len(scene.steps)))
    compare(scene, rows)
    check(warnings == 1, 'position warnings: %s, 1 expected (the wrong checksum)' % warnings)
    check(server.clock_messages == [12, 13], 'clock messages %s, [12, 13] expected' % server.clock_messages)
    print('%d steps, %d agent positions compared' % (len(scene.steps), len(rows)))
    return summary('agent scenes')


if __name__ == '__main__':
    sys.exit(main())
