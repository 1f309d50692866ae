#!/usr/bin/env python3
"""The loopback authentication and game servers of a plain scripts/run.sh, as test "session" of
tools/ui_shell_check.py starts them: the authentication server on -devlocal's address with one
account (status 0, one free slot, one rename, its first character's summary naming the generator's first map
that a travel reaches directly), the game server on a loopback address of its own, where the world
scene (tools/netproto/world_scene.py) enters the generator's map as an outpost with the player's
character once the client is connected. The login goes through the portal's stand-in (run.sh imports it).

  run_servers.py CONTENT FOLDER [--limit SECONDS]

Prints "account EMAIL PASSWORD" once both listen, then serves until the limit or a signal.
"""
import argparse
import os
import signal
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("content", help="the generator's output folder")
    parser.add_argument("folder", help="a folder for the servers' logs and the account data")
    parser.add_argument("--limit", type=float, default=3600)
    args = parser.parse_args()
    import ui_shell_check as u
    from auth_server import AuthServer
    from game_server import GameServer
    exe = os.path.join(os.path.dirname(os.path.abspath(args.content)), "src", "Ov.exe")
    map_id, _ = u.ov_map_files(exe)
    data = u.session_accounts(args.folder, u.session_map(exe))
    import json
    with open(data) as f:
        accounts = json.load(f)
    accounts["accounts"][0]["extra_slots"] = 1
    accounts["accounts"][0]["renames"] = 1
    with open(data, "w") as f:
        json.dump(accounts, f)
    auth = AuthServer(host=u.AUTH_HOST, port=u.CLIENT_PORT, log_path=os.path.join(args.folder, "auth.log"),
                      limit=args.limit, data_path=data).start()
    game = GameServer(host=u.GAME_HOST, port=u.CLIENT_PORT, log_path=os.path.join(args.folder, "game.log"),
                      limit=args.limit).start()
    # The play-mode page's travel starts character creation, dressed in the preview equipment; the
    # travel of a character made there, and any other, enters the world scene's outpost: the
    # generated map with the player's character, an NPC and a second player. A new character's
    # summary is the first one's, naming the map that is served (the scene's own would travel to
    # map 0, which is the creation travel again), with the appearance its creation chose.
    from netproto.creation_scene import CreationScene
    from netproto.world_scene import OUTPOST, WorldScene
    with open(os.path.join(args.content, "data", "tables.json")) as f:
        preview = json.load(f)["preview_equipment"]
    CreationScene(game, auth, preview=preview, data=accounts["accounts"][0]["characters"][0]["data"],
                  own_appearance=True)
    # The NPC is the generator's hue-shifted monster class, whose model and skin run.sh imports
    # (its model a figure in the play profile).
    import composites
    _, monster, skin, look = next(c for c in composites.monster_classes(args.content) if c[0] == "tinted")
    WorldScene(game, auth, map_id, OUTPOST, npc_model=(monster, skin, look))
    print(f"account {u.SESSION_EMAIL} {u.SESSION_PASSWORD}", flush=True)
    done = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: done.set())
    done.wait(args.limit)
    game.stop()
    auth.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
