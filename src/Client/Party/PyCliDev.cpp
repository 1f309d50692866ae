// The party client's model as text, for tests.
#ifdef OV_DEV
#include "Client/Party/PyCliModel.h"

#include <cstdarg>
#include <cstdio>

using namespace PartyClient;

namespace IPyCliDev {

// Keeps printable ASCII and writes one '?' for every other unit, so the dump stays plain ASCII
// whatever the names contain.
std::string Quote(const wchar_t * text) {
    std::string out = "\"";
    for (; *text; ++text)
        out += *text >= 0x20 && *text < 0x7F ? char(*text) : '?';
    out += '"';
    return out;
}

// The values 3 and 5 give "[3 5]", and an empty list gives "[]".
std::string Words(const std::vector<uint32_t> & words) {
    std::string out = "[";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += ' ';
        out += std::to_string(words[i]);
    }
    out += ']';
    return out;
}

std::string Ids(const std::vector<Party *> & list) {
    std::vector<uint32_t> ids;
    for (const Party * p : list)
        ids.push_back(p->id);
    return Words(ids);
}

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format, and the checked arguments start at 3.
void Line(std::string * out, const char format[], ...) __attribute__((format(printf, 2, 3)));
// Appends to `out`, so one text line may be built by several calls. The buffer limits what a
// single call adds to 255 characters.
void Line(std::string * out, const char format[], ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *out += buffer;
}

// Takes 0 for the own party but prints the party's real id. An absent party adds nothing.
void DumpParty(std::string * out, const char label[], uint32_t id) {
    const Party * p = PyCliFindParty(id);
    if (!p)
        return;
    Line(out, "%s %u flags %u list %u\n", label, p->id, p->flags, uint32_t(p->list));
    for (const Member & m : p->members)
        Line(out, "  member %u agent %u flags %u\n", m.player, m.agent, m.flags);
    for (const Henchman & h : p->henchmen)
        Line(out, "  henchman %u %s %u %u\n", h.agent, Quote(h.name).c_str(), h.valueA, h.valueB);
    for (const Hero & h : p->heroes)
        Line(out, "  hero %u owner %u id %u value %u\n", h.agent, h.owner, h.heroId, h.value);
    Line(out, "  minions %s\n  order", Words(p->minions).c_str());
    // The null slot past the last one ends the loop, so no count is needed. The letter before each
    // key tells the slot's kind: 'a' for nonzero, 'p' for 0.
    for (uint32_t i = 0; const MemberSlot * slot = PyCliPartyGetSlot(id, i); ++i)
        Line(out, " %c%u", slot->kind ? 'a' : 'p', slot->key);
    *out += '\n';
}

} // namespace IPyCliDev

// The output order is fixed, so two dumps can be compared as text. A staging id of -1 means that
// no update is under way.
std::string PyCliDevDump() {
    using namespace IPyCliDev;
    const CContext * c = PyCliGetContext();
    std::string out;
    Line(&out, "state 0x%x option %u lock %u entry %u record %u own %u staging %d\n", c->state, c->option, c->lock,
         c->entryState, c->pendingFlags, PyCliGetOwnPartyId(), c->staging ? int(c->staging->id) : -1);
    DumpParty(&out, "own", 0);
    // The vector is indexed by id and may have null gaps. The own party is skipped because it was
    // already printed above.
    for (const auto & p : c->parties)
        if (p && p.get() != c->own)
            DumpParty(&out, "party", p->id);
    // Removed or never described battles are null entries and leave no line.
    for (const auto & b : c->battles)
        if (b)
            Line(&out, "battle %u kind %u %s %u %u %u\n", b->id, b->kind, Quote(b->name).c_str(), b->value1, b->value2,
                 b->tournament);
    Line(&out, "incoming %s outgoing %s arrivals %s\n", Ids(c->incoming).c_str(), Ids(c->outgoing).c_str(),
         Words(c->arrivals).c_str());
    Line(&out, "record %s %s\n", Words(c->pendingValues).c_str(), Words(c->pendingTriples).c_str());
    Line(&out, "search own %u given %s received %s\n", c->search.ownId, Words(c->search.given).c_str(),
         Words(c->search.received).c_str());
    for (const auto & e : c->search.entries)
        if (e)
            Line(&out, "entry %u %s %s %s %s\n", e->id,
                 Words({e->valueA, e->valueB, e->valueC, e->valueD, e->valueE, e->valueF}).c_str(), Quote(e->text).c_str(),
                 Quote(e->name).c_str(), Words({e->valueG, e->valueH, e->valueI, e->valueJ}).c_str());
    return out;
}
#endif
