"""Formats of the agent group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends. A position is a point and a u16
plane; the creation (33) carries the agent's whole state, times on the server's clock.
"""

CLIENT = {
    12: '(none)',  # the server's time has not come for 1,250 ms
    13: '(none)',  # it comes again
}

CREATE = [
    ('agent', 'u32'), ('identity', 'u32'), ('kind', 'u8'), ('flags', 'u8'),
    ('position', 'point'), ('plane', 'u16'), ('facing', 'pair'), ('facing_mode', 'u8'),
    ('speed', 'float.2'), ('fraction', 'float'), ('radius', 'u32'), ('team', 'u32'),
    ('team_radius', 'u32'), ('move_end', 'u32'), ('turn_end', 'u32'), ('state_time', 'u32'),
    ('detours', 'u32'), ('velocity', 'pair'), ('goal', 'point'), ('goal_plane', 'u16'),
    ('target', 'u32'), ('leg_end', 'point'), ('leg_end_plane', 'u16'),
]

SERVER = {
    31: 'u32',                              # elapsed ms
    32: 'u32',                              # clock set
    33: ', '.join(token for _, token in CREATE),
    34: 'u32',                              # removal
    35: 'u32, u32',                         # notice (agent 0: every agent goes)
    36: 'u32, u32',                         # position checksum
    37: 'u32, u32',                         # identity
    38: 'u32, pair, u8',                    # facing vector, mode
    39: 'u32, u8',                          # flags
    40: 'u32, float.2',                     # speed
    41: 'u32',                              # stop
    42: 'u32, point, u16, u16',             # move to a point: goal, goal plane, current plane
    43: 'u32, point, u16, u16, u32',        # ... and a target agent
    44: 'u32, float, u8',                   # speed fraction, facing mode
    45: 'u32, point, u16',                  # track point
    46: 'u32',                              # turn stop
    47: 'u32, u32, u32',                    # angle and rate, float bits
    48: 'u32, u32',                         # team code
}
