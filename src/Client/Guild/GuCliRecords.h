// The decoded records of the guild messages: the code, one word per integer field, the units of
// each text field in place (terminated by the decoder) and 16-byte keys in place.
#pragma once
#include <cstddef>
#include <cstdint>

namespace GuildClient {

// Describes the memory layout of each decoded guild message, which the handlers read in place by
// casting the record pointer. Field order and sizes therefore have to match what the decoder
// writes, and the static_asserts at the end pin them at build time. Messages of the same shape
// share one struct, and the numbers beside each name the messages that use it.
struct RecWord {        // 288, 304, 305, 310
    uint32_t code, value;
};
struct RecGuildValue {  // 289, 296, 297, 307
    uint32_t code, guild, value;
};
struct RecKey {         // 282
    uint32_t code;
    uint8_t  key[16];
};
struct RecAlliance {    // 281
    uint32_t code, guild;
    uint8_t  key[16];
    uint32_t role, value;
};
struct RecGuildSet {    // 283
    uint32_t code, guild;
    uint8_t  key[16];
    uint32_t rank;
};
// The name starts at 20, after five words; 64 bytes of name and 12 of tag put the cape at 96.
struct RecHall {        // 285
    uint32_t code, map, value1, kind, value2;
    uint16_t name[32];
    uint16_t tag[6];
    uint32_t cape[7];
};
struct RecPair {        // 286, 303, 309
    uint32_t code, first, second;
};
struct RecEvent {       // 290
    uint32_t code, value;
    uint16_t text[64];
};
struct RecInfo {        // 291
    uint32_t code, guild;
    uint8_t  key[16];
    uint16_t name[32];
    uint16_t tag[6];
    uint32_t level;
    uint32_t cape[7];
    uint32_t faction, factionValue, infoFlags;
};
// Not RecInfo with fields appended: the options follow the level and push the cape back by 4
// bytes, so neither record can be read as the other.
struct RecInfoFull {    // 292
    uint32_t code, guild;
    uint8_t  key[16];
    uint16_t name[32];
    uint16_t tag[6];
    uint32_t level, options;
    uint32_t cape[7];
    uint32_t faction, factionValue, valueC, valueB, valueA, infoFlags;
};
struct RecFaction {     // 293
    uint32_t code, guild, faction, factionValue;
};
struct RecInvitation {  // 294
    uint32_t code;
    uint8_t  key[16];
    uint16_t guildName[32];
    uint16_t tag[6];
    uint16_t inviter[20];
    uint32_t value1, value2, kind;
};
struct RecInvitationKey {   // 295
    uint32_t code;
    uint8_t  key[16];
    uint32_t kind;
};
// `unused` must stay, as it holds the place at 252 that puts valueA at 256.
struct RecMember {      // 298
    uint32_t code;
    uint16_t name[20], displayName[20], secondName[20], text[64];
    uint32_t unused, valueA, valueB, valueC, category;
};
// In 299 and 301 the name identifies the member; in 300 it is the new display name.
struct RecName {        // 299, 300, 301
    uint32_t code;
    uint16_t name[20];
};
struct RecMemberText {  // 302
    uint32_t code, unused;
    uint16_t text[64];
};
struct RecAnnouncement {   // 306
    uint32_t code;
    uint16_t text[256];
    uint16_t author[20];
};

// The sizes also prove that no padding slipped in: RecGuildSet is 8 + 16 + 4 = 28. Text arrays
// with an even number of units keep the words after them on 4-byte boundaries.
static_assert(sizeof(RecAlliance) == 32 && sizeof(RecKey) == 20 && sizeof(RecGuildSet) == 28);
static_assert(sizeof(RecHall) == 124 && offsetof(RecHall, cape) == 96);
static_assert(sizeof(RecEvent) == 136);
static_assert(sizeof(RecInfo) == 144 && offsetof(RecInfo, level) == 100);
static_assert(sizeof(RecInfoFull) == 160 && offsetof(RecInfoFull, faction) == 136);
static_assert(sizeof(RecInvitation) == 148 && offsetof(RecInvitation, value1) == 136);
static_assert(sizeof(RecInvitationKey) == 24);
static_assert(sizeof(RecMember) == 272 && offsetof(RecMember, unused) == 252);
static_assert(sizeof(RecName) == 44 && sizeof(RecMemberText) == 136);
static_assert(sizeof(RecAnnouncement) == 556);

} // namespace GuildClient
