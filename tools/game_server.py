#!/usr/bin/env python3
"""Loopback game server: 64-byte preamble, key exchange and the base-game messages.

It logs the preamble (the travel values, the account identifier and the character record) and
every received message decoded, one JSON line per event, to --log. By default it answers the
client's leave message (9) by closing the connection and logs the frame rates (11) it gets.
Through the API (or "send" rules of a script file) it asks for the frame rate (12), reports a
round-trip time (13), sends a notice (14), answers a request (10) or ends the connection with a
reason (11). tools/netproto/server.py describes the rules of a script file. Scenes add what a
kind of travel gets (tools/netproto/creation_scene.py: character creation;
tools/netproto/world_scene.py: a map entered, its agents, walks and the server's clock).

  game_server.py --port 6113 --log game.log            serve until the time limit
  game_server.py --port 0 --run wine test.exe ...      serve while the command runs; the
                                                       port is in OV_GAME_PORT
"""
import threading

from netproto import (acct_tables, agent_tables, char_tables, cine_tables, codec, comm_tables, gadget_tables,
                      game_tables, guild_tables, item_tables, mission_tables, party_tables, preamble, trade_tables)
from netproto.server import MsgServer, arg_parser, parse_args, read_script, serve

# The protocol groups whose messages this server decodes; later groups add their tables here.
# The groups the connection layer registers itself; the communication client registers its own.
LAYER_GROUPS = [game_tables, acct_tables, char_tables, cine_tables, gadget_tables, guild_tables, item_tables,
                trade_tables, mission_tables, party_tables, agent_tables]
GROUPS = LAYER_GROUPS + [comm_tables]


class GameServer(MsgServer):
    preamble_size = preamble.GAME_SIZE
    client_table = codec.Table(*(g.CLIENT for g in GROUPS))
    server_table = codec.Table(*(g.SERVER for g in GROUPS))

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.handlers = {9: self.on_leave}
        self.scenes = []   # each gets on_ready(conn) once a connection's key exchange is done

    def on_ready(self, conn, rule):
        for scene in self.scenes:
            scene.on_ready(conn)

    def parse_preamble(self, data):
        return preamble.parse_game(data)

    def on_leave(self, conn, msg, rule):
        conn.log('dropped', on=9)
        conn.drop()

    # Calls of tests, on the newest connection unless a number is given.

    def query_frame_rate(self, number=None):
        self.send(12, [], number)

    def report_ping(self, ms, number=None):
        self.send(13, [ms], number)

    def answer(self, seq, result, number=None):
        self.send(10, [seq, result], number)

    def disconnect(self, reason, number=None, close_after=2.0):
        """Sends the reason; closes the connection unless the client does within close_after s."""
        conn = self.connection(number)
        self.send(11, [reason], conn.number if conn else None)
        timer = threading.Timer(close_after, conn.drop)
        timer.daemon = True
        timer.start()


def main():
    parser = arg_parser(__doc__, 6113)
    args = parse_args(parser)
    script = read_script(args.script)
    server = GameServer(host=args.host, port=args.port, log_path=args.log, limit=args.limit,
                        rules=script.get('rules', []), conn_key=script.get('conn_key'))
    serve(server.start(), args, 'OV_GAME')


if __name__ == '__main__':
    main()
