// The own guild's roster: ids reused last-in first-out, the name index, the category counts and
// the member change that the server sends in parts.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Client/Guild/GuCliModel.h"

#include <algorithm>

using namespace GuildClient;

namespace IGuCliMember {

// Holds the own guild's members in id slots that own the records, beside a name map of raw
// pointers into them; slots, map, free ids and counts have to change together. A change to a
// member is gathered part by part in the pending record, then GuCliMemberApply writes the parts
// whose bits are set and drops it. Lookups by name go through the map, lookups by id and the
// cursor walk read the slots, and both give null for what is absent.
Member * ByName(const wchar_t * name) {
    auto & byName = GuCliGetContext()->members.byName;
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

} // namespace IGuCliMember

void GuCliMemberAdd(std::unique_ptr<Member> member) {
    MemberStore & s = GuCliGetContext()->members;
    // A member of the same name goes first, or its record would stay in its slot, counted but no
    // longer reachable by name. Its id is then on top of the free list, so a re-added member 5 is
    // normally announced as removed and comes back as 5.
    GuCliMemberRemove(member->name);
    if (!member->displayName[0])
        GuCliCopy(member->displayName, member->name);
    member->changedAt = TimeGetMs();
    if (s.freeIds.empty()) {
        member->id = uint32_t(s.members.size());
        s.members.emplace_back();
    } else {
        member->id = s.freeIds.back();
        s.freeIds.pop_back();
    }
    Member * m = member.get();
    s.byName[m->name] = m;
    ++s.total;
    ++s.categoryCounts[m->category];
    s.members[m->id] = std::move(member);
    GuCliPost(UI_MSG_GUILD_MEMBER_ADDED, static_cast<const Member *>(m));
}

void GuCliMemberRemove(const wchar_t * name) {
    MemberStore & s = GuCliGetContext()->members;
    Member * m = IGuCliMember::ByName(name);
    if (!m)
        return;
    const uint32_t id = m->id;
    s.freeIds.push_back(id);
    --s.total;
    --s.categoryCounts[m->category];
    // The map entry must go before the reset, because the key is read from the record that the
    // reset destroys. The id was copied above for the same reason, as the message needs it
    // afterwards.
    s.byName.erase(m->name);
    s.members[id].reset();
    GuCliPostValue(UI_MSG_GUILD_MEMBER_REMOVED, id);
}

MemberChange * GuCliPendingChange() {
    MemberStore & s = GuCliGetContext()->members;
    if (!s.pending)
        s.pending = std::make_unique<MemberChange>();
    return s.pending.get();
}

void GuCliMemberApply(const wchar_t * name) {
    MemberStore & s = GuCliGetContext()->members;
    Member * m = IGuCliMember::ByName(name);
    if (!m)
        return;
    if (!s.pending) {
        GuCliLog(301, "no pending member change", m->id);
        return;
    }
    const MemberChange & p = *s.pending;
    // Captures the old time and valueC before the parts are written, so receivers can compare them
    // with the member, which already holds the new values when the message goes out.
    const GuCliMemberNotice notice{m, m->changedAt, m->valueC};
    if (p.bits & 1)
        GuCliCopy(m->displayName, p.displayName);
    if (p.bits & 2)
        GuCliCopy(m->text, p.text);
    if (p.bits & 4) {
        m->valueA = p.valueA;
        m->changedAt = TimeGetMs();
        m->valueC = p.valueC;
    }
    // The counts follow the category, so a later removal cannot wrap one.
    if (p.bits & 8) {
        --s.categoryCounts[m->category];
        m->category = p.category;
        ++s.categoryCounts[m->category];
    }
    GuCliPost(UI_MSG_GUILD_MEMBER_UPDATED, notice);
    s.pending.reset();
}

void GuCliMembersClear() {
    MemberStore & s = GuCliGetContext()->members;
    s.members.clear();
    // Restores the empty slot 0; without it the next member would get id 0.
    s.members.resize(1);
    s.byName.clear();
    s.freeIds.clear();
    s.total = 0;
    std::fill(std::begin(s.categoryCounts), std::end(s.categoryCounts), 0u);
}

const Member * GuCliGetMember(uint32_t id) {
    const MemberStore & s = GuCliGetContext()->members;
    return id < s.members.size() ? s.members[id].get() : nullptr;
}

const Member * GuCliNextMember(uint32_t * cursor) {
    const MemberStore & s = GuCliGetContext()->members;
    for (; *cursor < s.members.size(); ++*cursor)
        if (const Member * m = s.members[*cursor].get()) {
            ++*cursor;
            return m;
        }
    return nullptr;
}

uint32_t GuCliGetCategoryCount(uint32_t category) {
    ASSERT(category < GUCLI_PENDING_CATEGORIES);
    return GuCliGetContext()->members.categoryCounts[category];
}

// Sums categories 3 to 5 only; members of the other categories are left out, so this can be less
// than the store's `total`.
uint32_t GuCliGetMemberTotal() {
    const uint32_t * counts = GuCliGetContext()->members.categoryCounts;
    return counts[3] + counts[4] + counts[5];
}
