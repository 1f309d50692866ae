// The guild client's model as text, for tests.
#ifdef OV_DEV
#include "Client/Guild/GuCliModel.h"

#include <cstdarg>
#include <cstdio>

using namespace GuildClient;

namespace IGuCliDev {

// Renders the whole guild model as lines of plain ASCII that a test can compare. Small helpers
// turn names, keys and capes into strings, and Add formats each line and appends it to the result.
// GuCliDevDump reads the shared context without changing it and writes the sections in a fixed
// order, so the wording and order of the lines are what tests depend on.
std::string Text(const wchar_t * text) {
    std::string out = "\"";
    // Characters from 0x20 to 0x7E pass through and others become a question mark, so different
    // names can print alike. Quotes inside the text aren't escaped.
    for (; *text; ++text)
        out += *text >= 0x20 && *text < 0x7F ? char(*text) : '?';
    return out + '"';
}

std::string Hex(const uint8_t * key) {
    // Two digits for each byte plus the terminator: 33 characters for a 16-byte key. Each snprintf
    // writes its own terminator, which the next pair overwrites.
    char buffer[2 * GUCLI_KEY_BYTES + 1];
    for (uint32_t i = 0; i < GUCLI_KEY_BYTES; ++i)
        std::snprintf(buffer + 2 * i, 3, "%02x", key[i]);
    return buffer;
}

std::string Cape(const uint32_t * cape) {
    std::string out = "[";
    for (uint32_t i = 0; i < GUCLI_CAPE_VALUES; ++i) {
        if (i)
            out += ' ';
        out += std::to_string(cape[i]);
    }
    return out + ']';
}

// The attribute lets the compiler check the arguments against the format, which a variadic
// function otherwise goes without.
void Add(std::string * out, const char format[], ...) __attribute__((format(printf, 2, 3)));
void Add(std::string * out, const char format[], ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // A line holds at most 511 characters; anything beyond that is cut, including the newline at
    // its end.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *out += buffer;
}

void Alliance(std::string * out, const char label[], const AllianceGuild & a) {
    Add(out, "%s guild %u role %u value %u key %s\n", label, a.guildId, a.role, a.value, Hex(a.key).c_str());
}

} // namespace IGuCliDev

std::string GuCliDevDump() {
    using namespace IGuCliDev;
    const CContext * c = GuCliGetContext();
    std::string out;
    // The strings behind these c_str calls are temporaries that last until the statement ends, so
    // they outlive the formatting.
    Add(&out, "own %u rank %u key %s ready %u hallMap %u peak %u head %u instance %s\n", c->ownId, c->rank,
        Hex(c->ownKey).c_str(), c->dataReady, c->hallMap, c->peak, c->guilds.flagged, Text(c->instanceName).c_str());
    Add(&out, "announcement %s by %s\n", Text(c->announcement).c_str(), Text(c->author).c_str());
    // Walks the slots in id order and skips empty ones, so the output doesn't depend on the order
    // in which guilds arrived.
    for (const auto & g : c->guilds.byId)
        if (g)
            Add(&out, "guild %u key %s %s [%s] level %u options %u flags 0x%x faction %u/%u values %u %u %u cape %s\n",
                g->id, Hex(g->key).c_str(), Text(g->name).c_str(), Text(g->tag).c_str(), g->level, g->options,
                g->flags, g->faction, g->factionValue, g->valueA, g->valueB, g->valueC, Cape(g->cape).c_str());
    if (c->ownEntry)
        Alliance(&out, "ownEntry", *c->ownEntry);
    for (const auto & a : c->alliance)
        Alliance(&out, "alliance", *a);
    Add(&out, "halls complete %u kinds %u %u values %u %u\n", c->halls.complete, c->halls.kindCounts[0],
        c->halls.kindCounts[1], c->halls.value1, c->halls.value2);
    for (const GuildHall & h : c->halls.halls)
        Add(&out, "hall map %u kind %u values %u %u %s [%s] cape %s\n", h.map, h.kind, h.value1, h.value2,
            Text(h.name).c_str(), Text(h.tag).c_str(), Cape(h.cape).c_str());
    const MemberStore & m = c->members;
    // The six counts are written out by hand, so a change to GUCLI_CATEGORIES must be carried over
    // to this line.
    Add(&out, "members total %u categories %u %u %u %u %u %u pending %u\n", m.total, m.categoryCounts[0],
        m.categoryCounts[1], m.categoryCounts[2], m.categoryCounts[3], m.categoryCounts[4], m.categoryCounts[5],
        m.pending ? m.pending->bits : 0);
    // The changedAt field isn't printed, so a change to it alone doesn't alter the dump; the same
    // goes for receivedAt in the invitations below.
    for (const auto & p : m.members)
        if (p)
            Add(&out, "member %u %s %s %s %s values %u %u %u category %u\n", p->id, Text(p->name).c_str(),
                Text(p->displayName).c_str(), Text(p->secondName).c_str(), Text(p->text).c_str(), p->valueA, p->valueB,
                p->valueC, p->category);
    const InvitationStore & s = c->invitations;
    Add(&out, "invitations kinds %u %u %u\n", s.kindCounts[0], s.kindCounts[1], s.kindCounts[2]);
    for (const auto & i : s.invitations)
        if (i)
            Add(&out, "invitation %u kind %u key %s %s [%s] by %s values %u %u\n", i->id, i->kind, Hex(i->key).c_str(),
                Text(i->guildName).c_str(), Text(i->tag).c_str(), Text(i->inviter).c_str(), i->value1, i->value2);
    // Unlike the loops above, this one has no null test, so each stored event must be set.
    for (const auto & e : c->events.events)
        Add(&out, "event %u value %u %s\n", e->index, e->value, Text(e->text).c_str());
    return out;
}
#endif
