"""A model of agents on straight legs as the game server sees them: positions at a server time,
move end times, arrivals, facings, the stored values and position checksums, in the client's
32-bit float steps.

A move to a goal starts from the position at the order's time; its end time is the order's time
plus floor(distance x 1000 / (speed x fraction)) ms; until then the agent moves at its velocity
(the unit direction times the effective speed), from then on it stands at the goal. A stop keeps
the position of its time; a new speed restarts a running move toward its goal; a track point
stops the agent there. A move faces the unit direction by the facing mode. The checksum is the
XOR of the bits of x, y, the plane and the velocity.
"""
import math
import struct


def f32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


def bits(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


def facing_of_mode(mode, a, b):
    """The facing vector that mode gives for (a, b); None when the mode leaves it unchanged."""
    table = {1: (a, b, False), 2: (2 * a + b, 2 * b - a, True), 3: (2 * a - b, 2 * b + a, True),
             4: (-a, -b, False), 5: (b - a, -a - b, True), 6: (-a - b, a - b, True), 7: (b, -a, False),
             8: (-b, a, False)}
    if mode not in table:
        return None
    x, y, unit = table[mode]
    if unit:
        length = math.hypot(x, y)
        x, y = x / length, y / length
    return x, y


class Agent:
    def __init__(self, agent, x, y, speed, fraction=1.0, plane=0):
        self.id, self.plane = agent, plane
        self.x, self.y = f32(x), f32(y)
        self.speed, self.fraction = f32(speed), f32(fraction)
        self.since = 0
        self.vx = self.vy = 0.0
        self.end = 0            # 0: standing
        self.goal = None
        self.identity, self.flags, self.team = 7, 1, 0
        self.facing, self.mode = (1.0, 0.0), 1   # facing None: turning, not modelled

    def at(self, t):
        if not self.end:
            return self.x, self.y
        if t >= self.end:
            return self.goal
        elapsed = t - self.since
        return (f32(self.x + f32(self.vx * f32(0.001)) * elapsed),
                f32(self.y + f32(self.vy * f32(0.001)) * elapsed))

    def _bring(self, t):
        if self.end and t >= self.end:
            self.x, self.y = self.goal
            self.end, self.vx, self.vy, self.goal = 0, 0.0, 0.0, None
        else:
            self.x, self.y = self.at(t)
        self.since = t

    def move(self, t, gx, gy):
        """Starts a leg at server time t; answers the creation fields (velocity, end time)."""
        self._bring(t)
        gx, gy = f32(gx), f32(gy)
        dx, dy = gx - self.x, gy - self.y
        distance = math.sqrt(dx * dx + dy * dy)
        if distance <= 1:
            raise ValueError('the scenes use legs longer than 1 unit')
        speed = f32(self.speed * self.fraction)
        self.end = t + math.floor(distance * 1000 / speed) or 1
        unit = f32(dx / distance), f32(dy / distance)
        self.vx, self.vy = f32(unit[0] * speed), f32(unit[1] * speed)
        self.goal = (gx, gy)
        self.face(unit, self.mode)

    def stop(self, t):
        self._bring(t)
        self.end, self.vx, self.vy, self.goal = 0, 0.0, 0.0, None

    def set_speed(self, t, speed):
        self._bring(t)
        self.speed = f32(speed)
        if self.goal:
            self.move(t, *self.goal)

    def track_point(self, t, x, y):
        self.stop(t)
        self.x, self.y = f32(x), f32(y)

    def face(self, vector, mode):
        facing = facing_of_mode(mode, *vector)
        if facing:
            self.facing = facing

    def standing(self, t):
        return not self.end or t >= self.end

    def checksum(self, t):
        """Of an agent standing at t (arrived or stopped)."""
        x, y = self.at(t)
        return bits(x) ^ bits(y) ^ self.plane
