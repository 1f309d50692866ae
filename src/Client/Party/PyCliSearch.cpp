// The party search board: the entries the server publishes, the own entry and the relations
// between the own entry and others (bit sets without trailing zero words).
#include "Base/rtl/Log.h"
#include "Client/Party/PyCliModel.h"
#include "Client/Party/PyCliRecords.h"
#include "Net/Game/Protocol/PyMsgSend.h"

using PartyClient::CSearch;
using PartyClient::SearchEntry;

namespace IPyCliSearch {

constexpr uint32_t CHANGED_E = 0x4;
constexpr uint32_t CHANGED_F = 0x2;

CSearch & Search() {
    return PyCliGetContext()->search;
}

SearchEntry * Entry(uint32_t id) {
    CSearch & s = Search();
    return id < s.entries.size() ? s.entries[id].get() : nullptr;
}

bool Has(const std::vector<uint32_t> & bits, uint32_t id) {
    return id / 32 < bits.size() && (bits[id / 32] >> (id % 32) & 1);
}

void Set(std::vector<uint32_t> * bits, uint32_t id) {
    if (bits->size() <= id / 32)
        bits->resize(id / 32 + 1);
    (*bits)[id / 32] |= 1u << (id % 32);
}

void Clear(std::vector<uint32_t> * bits, uint32_t id) {
    if (id / 32 < bits->size())
        (*bits)[id / 32] &= ~(1u << (id % 32));
    while (!bits->empty() && !bits->back())
        bits->pop_back();
}

const PartyClient::RecTriple & Rec(const void * record) {
    return *static_cast<const PartyClient::RecTriple *>(record);
}

// The entry 485 or 487 changes; an id past the entries is refused.
SearchEntry * Changed(const PartyClient::RecTriple & r) {
    if (r.first < Search().entries.size())
        return Entry(r.first);
    LogPrintA(LOG_LEVEL_ERROR, "Party client: message %u (%u) refused: outside the search entries", r.code, r.first);
    return nullptr;
}

} // namespace IPyCliSearch

using namespace IPyCliSearch;

void PyCliSearchClear(CSearch * search) {
    search->entries.clear();
}

int PyCliOnMsg482(const void * record, void *) {
    const auto & r = *static_cast<const PartyClient::RecSearch *>(record);
    CSearch & s = Search();
    if (s.entries.size() <= r.id)
        s.entries.resize(r.id + 1);
    const bool added = !s.entries[r.id];
    if (added)
        s.entries[r.id] = std::make_unique<SearchEntry>();
    SearchEntry & e = *s.entries[r.id];
    e.id = r.id;
    e.valueE = r.valueE;
    e.valueF = r.valueF;
    e.valueA = r.valueA;
    e.valueB = r.valueB;
    e.valueC = r.valueC;
    e.valueD = r.valueD;
    PyCliCopyText(e.text, r.text);
    PyCliCopyText(e.name, r.name);
    e.valueG = r.valueG;
    e.valueH = r.valueH;
    e.valueI = r.valueI;
    e.valueJ = r.valueJ;
    if (added)
        PyCliPost(UI_MSG_PARTY_SEARCH_ADDED, &e);
    else
        PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, PyCliSearchNotice{&e, 0});
    return 1;
}

int PyCliOnMsg483(const void * record, void *) {
    const uint32_t id = Rec(record).first;
    CSearch & s = Search();
    s.ownId = id;
    s.given.clear();
    s.received.clear();
    PyCliPostValue(UI_MSG_PARTY_S483, id);
    return 1;
}

int PyCliOnMsg484(const void * record, void *) {
    const uint32_t id = Rec(record).first;
    CSearch & s = Search();
    if (!Entry(id)) {
        LogPrintA(LOG_LEVEL_ERROR, "Party client: message 484 (%u) refused: no such search entry", id);
        return 1;
    }
    if (Has(s.given, id) || Has(s.received, id)) {
        Clear(&s.given, id);
        Clear(&s.received, id);
        PyCliPostValue(UI_MSG_PARTY_136, id);
    }
    s.entries[id].reset();
    PyCliPostValue(UI_MSG_PARTY_S484, id);
    return 1;
}

int PyCliOnMsg485(const void * record, void *) {
    const auto & r = Rec(record);
    SearchEntry * e = Changed(r);
    if (!e)
        return 1;
    e->valueC = r.second;
    e->valueD = r.third;
    PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, PyCliSearchNotice{e, 1});
    return 1;
}

int PyCliOnMsg487(const void * record, void *) {
    const auto & r = Rec(record);
    SearchEntry * e = Changed(r);
    if (!e)
        return 1;
    const uint32_t mask = (e->valueE != r.second ? CHANGED_E : 0) | (e->valueF != r.third ? CHANGED_F : 0);
    e->valueE = r.second;
    e->valueF = r.third;
    if (mask)
        PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, PyCliSearchNotice{e, mask});
    return 1;
}

int PyCliOnMsg480(const void * record, void *) {
    const auto & r = Rec(record);   // from, to
    CSearch & s = Search();
    if (!Entry(r.first) || !Entry(r.second))
        return 1;
    if (r.first == s.ownId) {
        Set(&s.given, r.second);
        PyCliPostValue(UI_MSG_PARTY_S480_137, r.second);
    } else if (r.second == s.ownId) {
        Set(&s.received, r.first);
        PyCliPostValue(UI_MSG_PARTY_S480, r.first);
    }
    return 1;
}

int PyCliOnMsg481(const void * record, void *) {
    const auto & r = Rec(record);
    CSearch & s = Search();
    if (!Entry(r.first) || !Entry(r.second))
        return 1;
    if (r.first == s.ownId) {
        Clear(&s.given, r.second);
        PyCliPostValue(UI_MSG_PARTY_136, r.second);
    } else if (r.second == s.ownId) {
        Clear(&s.received, r.first);
        PyCliPostValue(UI_MSG_PARTY_136, r.first);
    }
    return 1;
}

const SearchEntry * PyCliSearchGetEntry(uint32_t id) {
    return Entry(id);
}

const SearchEntry * PyCliSearchNextEntry(uint32_t * cursor) {
    const CSearch & s = Search();
    for (uint32_t i = *cursor; i < s.entries.size(); ++i) {
        if (s.entries[i]) {
            *cursor = i + 1;
            return s.entries[i].get();
        }
    }
    *cursor = uint32_t(s.entries.size());
    return nullptr;
}

uint32_t PyCliSearchGetOwnId() {
    return Search().ownId;
}

bool PyCliSearchHasBitA(uint32_t id) {
    return Has(Search().received, id);
}

bool PyCliSearchHasBitB(uint32_t id) {
    return Has(Search().given, id);
}

void PyCliSearchSend(uint32_t value, const wchar_t * text, uint32_t entry) {
    if (!Entry(entry))
        entry = 0;
    if (PyCliIsInParty())
        PyCliSendSearch(value, text, entry);
}

void PyCliSearchRequest179(uint32_t id) {
    if (Entry(id))
        PyCliSendSearchRequest179(id);
}

void PyCliSearchRequest180(uint32_t id) {
    if (Entry(id))
        PyCliSendSearchRequest180(id);
}

void PyCliSearchRequest181(uint32_t value) {
    if (Search().ownId)
        PyCliSendSearchRequest181(value);
}
