"""The game server's character creation scene.

A travel to no map (the game preamble's map value 0: the pre-game screen's default redirect, which
the play-mode page of a new character asks for) starts creation: once the key exchange is done the
server sends mission message 399 and names its creation character (character message 160, value type
64) and gives the item client that character's inventory with an equipment bag (item messages 327
and 322). Every outfit request (character request 102 {campaign, profession}) gets the character's
profession (character message 184), then the generator's preview equipment of that campaign (1 for
campaign 0) and profession (`preview`, tables.json's "preview_equipment") on the character: the
pieces worn are taken off and destroyed first (336, then 353 {0, old}), then each part is a new
composite item (354) put into its equipment slot (321) in the slot's last dye and announced (353
{new, 0}). A dye request (item request 138 {equipment slot, dye}) re-dyes the piece in that slot
(354 with the new dye, then 351 {item, item}); a slot without a piece gets no answer. A creation
request (mission request 145: the name, then the appearance word and 0 as a blob of 8 bytes) is
refused with mission message 400 and a code when the name is on the refusal list (CODE_REFUSED) or
already one of any account's characters on the auth server (CODE_TAKEN); otherwise it is accepted
with mission message 397 {the new character's record, the name, the map, the summary data} and the
character joins the account of the preamble's account identifier on the auth server (both servers
run in one Python process), so that the selection request (10) with the new name succeeds there. The
game entry that follows asks for the travel through the party (party request 184: the summary's
map), which the scene answers as the game server answers a travel, mission message 426 with this
server's address and the map asked for; once the new connection's key exchange for that map is done
it gets the scene's `entry` messages (the session runs' clock start and the instance's load notice).

    game = GameServer(...).start(); auth = AuthServer(...).start()
    scene = CreationScene(game, auth, refused=["Tessa Marrow"], preview=tables["preview_equipment"])

The scene logs "creation_started", "creation_refused" {name, code}, "created" {name,
appearance, record}, "outfit" {profession, items}, "dyed" {slot, dye, item} and "travel" {map}
in the game server's log.
"""
import hashlib
import struct

from netproto import codec

CODE_TAKEN = 29     # the name is some character's already
CODE_REFUSED = 31   # the name is not allowed
START_MAP = 877     # the "none" map: a new character starts where its summary says
CREATE_REQUEST, STARTED, ACCEPTED, REFUSED = 145, 399, 397, 400
OUTFIT_REQUEST, AGENT_VALUE, PROFESSION = 102, 160, 184
PARTY_TRAVEL, TRAVEL = 184, 426   # party request 184 (client to server), mission message 426
CREATION_AGENT, VALUE_CREATION_AGENT = 7, 64
SUMMARY_BYTES = 64
DYE_REQUEST = 138
INVENTORY, BAG, PLACE, TAKE_OUT, UPDATE, REDYED, REPLACED = 327, 322, 321, 336, 354, 351, 353
EQUIPMENT_KIND, EQUIPMENT_BAG, EQUIPMENT_SLOTS = 2, 1, 9
FIRST_ITEM = 100
COMPOSITE_ITEM = 0x4   # item flag: the file id is a composite id
START_DYE = 9
# The preview parts 0-5 (composite kinds 14-19): the equipment slot each is worn in and the item
# type of that slot (hands, torso, legs, head, feet, off hand).
PART_SLOTS = [6, 2, 3, 4, 5, 1]
SLOT_TYPES = {1: 12, 2: 7, 3: 19, 4: 16, 5: 4, 6: 13}


def is_creation_travel(preamble):
    values = preamble.get('values') or [None, None]
    return bool(preamble.get('ok')) and values[1] == 0


def new_record(name):
    """The new character's 16-byte record: the name's digest, so runs repeat."""
    return hashlib.sha256(name.encode('utf-16-le')).digest()[:16]


def summary(appearance):
    """Summary data of a new character: the appearance word, then zeros."""
    return list(struct.pack('<I', appearance) + bytes(SUMMARY_BYTES - 4))


class CreationScene:
    def __init__(self, game, auth, refused=(), start_map=START_MAP, data=None, entry=(), preview=None,
                 own_appearance=False):
        """data: the summary data every new character gets (default: its appearance word's), with
        the appearance word the creation sent when own_appearance is set;
        entry: the (code, values) messages, in the script files' form, that a connection travelling
        to the map asked for gets; preview: the preview equipment, [campaign - 1][profession][part]
        as [composite id, extra] (none: the character is not dressed)."""
        self.game, self.auth = game, auth
        self.preview = preview
        self.entry = list(entry)
        self.travels = set()
        self.data = None if data is None else list(data)
        self.own_appearance = own_appearance
        self.refused = {n.lower() for n in refused}
        self.start_map = start_map
        game.scenes.append(self)
        game.handlers[CREATE_REQUEST] = self.on_create
        game.handlers[OUTFIT_REQUEST] = self.on_outfit
        game.handlers[DYE_REQUEST] = self.on_dye
        game.handlers[PARTY_TRAVEL] = self.on_travel

    def on_ready(self, conn):
        if is_creation_travel(conn.preamble):
            conn.state['creation'] = True
            conn.log('creation_started')
            # The character's own inventory with its equipment bag, there when the wizard comes.
            conn.state.update(worn={}, dyes={}, next_item=FIRST_ITEM)
            conn.send(INVENTORY, [CREATION_AGENT, 0])
            conn.send(BAG, [CREATION_AGENT, EQUIPMENT_KIND, 0, EQUIPMENT_BAG, EQUIPMENT_SLOTS, 0])
            conn.send(STARTED, [])
            conn.send(AGENT_VALUE, [VALUE_CREATION_AGENT, CREATION_AGENT, 0])
        elif conn.preamble.get('ok') and conn.preamble['values'][1] in self.travels:
            for code, values in self.entry:
                conn.send(code, codec.from_json(self.game.server_table[code].fields, values))

    def on_travel(self, conn, msg, rule):
        """The travel to the map asked for, on this server: its address, travel value 0, the
        territory asked for, the map, not resumable, value E 0."""
        from auth_server import net_address
        map_id, territory = msg.values[0], msg.values[1]
        if territory >= 0x80:   # a relative one (the current territory): the default
            territory = 0
        self.travels.add(map_id)
        conn.log('travel', map=map_id)
        conn.send(TRAVEL, [net_address(self.game.host, self.game.port), 0, territory, map_id, 0, 0])

    def on_outfit(self, conn, msg, rule):
        """The creation character takes the profession asked for and its preview equipment: the
        pieces worn go first, so that none is put on a character of another profession."""
        if not conn.state.get('creation'):
            return
        campaign, profession = msg.values
        for item, _composite in conn.state['worn'].values():
            conn.send(TAKE_OUT, [CREATION_AGENT, item])
            conn.send(REPLACED, [0, item])
        conn.state['worn'] = {}
        conn.send(PROFESSION, [CREATION_AGENT, profession, 0, 0])
        items = []
        if self.preview is not None and 0 <= campaign <= len(self.preview) and profession < len(self.preview[0]):
            for part, (composite, _extra) in enumerate(self.preview[max(campaign, 1) - 1][profession]):
                if composite and part < len(PART_SLOTS):
                    items.append(self.wear(conn, PART_SLOTS[part], composite))
        conn.log('outfit', profession=profession, items=items)

    def wear(self, conn, slot, composite):
        """A new item of the composite in the (empty) equipment slot, in the slot's dye; its id."""
        item = conn.state['next_item']
        conn.state['next_item'] += 1
        conn.state['worn'][slot] = (item, composite)
        self.send_item(conn, slot)
        conn.send(PLACE, [CREATION_AGENT, item, EQUIPMENT_BAG, slot])
        conn.send(REPLACED, [item, 0])
        return item

    def send_item(self, conn, slot):
        """The item worn in the slot: its composite, the slot's type and the slot's dye."""
        item, composite = conn.state['worn'][slot]
        dye = conn.state['dyes'].get(slot, START_DYE)
        conn.send(UPDATE, [item, composite, SLOT_TYPES[slot], 0, dye, 0, 0, COMPOSITE_ITEM, 0])

    def on_dye(self, conn, msg, rule):
        """The piece in the equipment slot takes the dye."""
        if not conn.state.get('creation'):
            return
        slot, dye = msg.values
        conn.state['dyes'][slot] = dye
        worn = conn.state['worn'].get(slot)
        conn.log('dyed', slot=slot, dye=dye, item=worn[0] if worn else 0)
        if worn:
            self.send_item(conn, slot)
            conn.send(REDYED, [worn[0], worn[0]])

    def account(self, conn):
        wanted = conn.preamble.get('account_id')
        for account in self.auth.data.get('accounts', []):
            if account.get('account_id') == wanted:
                return account
        return None

    def data_with(self, appearance):
        """The given summary data, its appearance word the creation's when asked for."""
        import char_summary
        decoded = char_summary.read(bytes(self.data)) if self.own_appearance else None
        if decoded is None:
            return list(self.data)
        values = list(decoded[0])
        values[0] = appearance
        return list(char_summary.write6(values))

    def on_create(self, conn, msg, rule):
        name, pair = msg.values
        appearance, _zero = struct.unpack('<II', bytes(pair))
        account = self.account(conn)
        code = rule.get('result', 0)
        if not code:
            if not conn.state.get('creation') or account is None or name.lower() in self.refused:
                code = CODE_REFUSED
            elif self.auth.name_taken(name):
                code = CODE_TAKEN
        if code:
            conn.log('creation_refused', name=name, code=code)
            conn.send(REFUSED, [code])
            return
        record = new_record(name)
        data = summary(appearance) if self.data is None else self.data_with(appearance)
        with self.auth.changed:
            account['characters'].append({'name': name, 'record': record.hex(), 'data': data})
        conn.state['creation'] = False
        conn.log('created', name=name, appearance=appearance, record=record.hex())
        conn.send(ACCEPTED, [record, name, self.start_map, data])
