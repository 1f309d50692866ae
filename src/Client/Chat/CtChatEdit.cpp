// What the chat input remembers: the whisper name list, the recent partners, the sent lines the
// arrow keys step through, and two name slots.
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Friends/Friend.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

#include <cwchar>
#include <deque>
#include <list>

namespace ICtChatEdit {

// Builds the whisper name list from recent partners, party, friends and guild, and keeps the
// input's line history and two name slots, all in one State. Rebuild does the gathering: enabling,
// the refresh calls, a new recent name and shutdown lead to it, and it broadcasts only a list that
// differs from the last. While the input is disabled, Rebuild and new recent names are ignored,
// but history and slots still work. The history has its own cursor, which counts only while
// attached.
constexpr TextId kNameText = 8;
// Names as the protocols carry them, with room to spare.
constexpr uint32_t kNameUnits = 64;

struct Slot {
    std::wstring name;
    uint32_t     value = 0;
};

struct State {
    bool                     enabled = false;
    std::vector<uint16_t>    names;
    std::list<std::wstring>  recent;  // most recent first
    std::deque<std::wstring> history; // oldest first
    // While set, cursor is ignored and stepping starts at the newest line.
    bool                     detached = true;
    size_t                   cursor = 0;  // before this line, when attached
    Slot                     a, b;
};

State & TheState() {
    static State state;
    return state;
}

void AppendName(std::vector<uint16_t> * words, const wchar_t name[]) {
    const uint16_t * text = TextEncodeIdParams(kNameText, TEXT_PARAM_STR1, TextLiteralFrom(name).c_str(), TEXT_PARAM_END);
    // Copies the terminator too, because it is what separates the names in the word array.
    do
        words->push_back(*text);
    while (*text++);
}

// Gathers into a local array and compares before publishing, so a refresh that changes nothing
// sends no message. A name found in several sources is added once for each.
void Rebuild() {
    State & s = TheState();
    if (!s.enabled)
        return;
    const wchar_t * instance = GuCliGetInstanceNameIfSet();
    // An empty string stands in for null so that the comparison in add can run; it then leaves out
    // only empty names.
    if (!instance)
        instance = L"";
    std::vector<uint16_t> words;
    auto add = [&](const wchar_t name[]) {
        // The instance name is left out whichever source it comes from.
        if (std::wcscmp(name, instance) != 0)
            AppendName(&words, name);
    };
    for (const std::wstring & name : s.recent)
        add(name.c_str());
    const uint32_t own = MsCliGetPlayerNumber();
    for (uint32_t i = 0, n = PyCliPartyGetMemberCount(0); i < n; ++i) {
        const PartyClient::Member * member = PyCliPartyGetMember(0, i);
        // Skips empty places, members without flag bit 0, and the player.
        if (!member || !(member->flags & 1) || member->player == own)
            continue;
        const wchar_t * name = CharCliGetPlayerName(member->player);
        if (!name)
            continue;
        wchar_t cut[kNameUnits];
        // Only the part before a word starting with a bracket is kept, so that the entry is the
        // bare name.
        CtApiExtractName(cut, name, kNameUnits);
        add(cut);
    }
    uint32_t cursor = 0;
    while (const FriendEntry * entry = FriendNext(&cursor))
        if (entry->status != 0)
            add(entry->charName);
    cursor = 0;
    while (const GuildClient::Member * member = GuCliNextMember(&cursor))
        if (member->valueC != 0)
            add(member->name);
    if (words == s.names)
        return;
    // Stored before the broadcast, because the payload points at this member.
    s.names = std::move(words);
    FrBroadcastMessage(UI_MSG_CHAT_INPUT_CHANGED, &s.names, 0);
}

void Remember(Slot * slot, const wchar_t name[], uint32_t value) {
    ASSERT(name);
    slot->name = name;
    slot->value = value;
}

uint32_t Recall(const Slot & slot, std::wstring * name, uint32_t * value) {
    ASSERT(name && value);
    *name = slot.name;
    *value = slot.value;
    return slot.value;
}

} // namespace ICtChatEdit

using namespace ICtChatEdit;

void CtChatEditStartup() {
    // The name list and the enabled flag carry over; the cursor needs no reset while detached is
    // set.
    State & s = TheState();
    s.recent.clear();
    s.history.clear();
    s.detached = true;
    s.a = Slot{};
    s.b = Slot{};
}

void CtChatEditShutdown() {
    State & s = TheState();
    s.recent.clear();
    s.history.clear();
    s.detached = true;
    // Drops the recent names from the published list; party, friends and guild can still fill it.
    // Does nothing if the input is disabled.
    Rebuild();
}

void CtChatEditEnable() {
    TheState().enabled = true;
    // Catches up on changes that Rebuild passed over while disabled.
    Rebuild();
}

void CtChatEditDisable() {
    TheState().enabled = false;
}

void CtChatEditRefreshA() {
    Rebuild();
}

void CtChatEditRefreshB() {
    Rebuild();
}

void CtChatEditGetNameList(std::vector<uint16_t> * words) {
    ASSERT(words);
    *words = TheState().names;
}

void CtChatRememberRecentName(const wchar_t name[]) {
    ASSERT(name && name[0]);
    State & s = TheState();
    if (!s.enabled)
        return;
    for (auto it = s.recent.begin(); it != s.recent.end(); ++it) {
        // Only the first 20 characters are compared, so two names alike that far count as one and
        // the stored spelling stays. A known name moves to the front without a rebuild.
        if (std::wcsncmp(it->c_str(), name, CT_RECENT_NAME_MATCH) == 0) {
            s.recent.splice(s.recent.begin(), s.recent, it);
            return;
        }
    }
    // The back holds the partner used longest ago.
    if (s.recent.size() >= CT_RECENT_NAMES)
        s.recent.pop_back();
    s.recent.emplace_back(name);
    Rebuild();
    // The new name was last among the recent ones while Rebuild ran and becomes first only now, so
    // the next rebuild lists it ahead of the others. Splicing relinks the node without copying the
    // string.
    s.recent.splice(s.recent.begin(), s.recent, std::prev(s.recent.end()));
}

const wchar_t * CtChatEditGetCurrent() {
    const State & s = TheState();
    // The pointer lasts only while that name stays in the recent list.
    return s.recent.empty() ? nullptr : s.recent.front().c_str();
}

void CtChatHistoryAdd(const wchar_t line[]) {
    ASSERT(line && line[0]);
    State & s = TheState();
    // Only a repeat of the newest line is dropped; the same line further back is kept twice.
    if (!s.history.empty() && s.history.back() == line)
        return;
    s.history.emplace_back(line);
    if (s.history.size() > CT_HISTORY_LINES) {
        s.history.pop_front();
        // The cursor stays on its line; on the dropped one it moves to the next.
        if (s.cursor > 0)
            --s.cursor;
    }
}

const wchar_t * CtChatHistoryPrev() {
    State & s = TheState();
    // Detached counts as standing past the newest line. With lines A, B, C the first call answers
    // C and sets the cursor to 2, the next answers B and sets it to 1. At the oldest line it
    // answers null and moves nothing.
    const size_t at = s.detached ? s.history.size() : s.cursor;
    if (at == 0)
        return nullptr;
    s.detached = false;
    s.cursor = at - 1;
    return s.history[s.cursor].c_str();
}

const wchar_t * CtChatHistoryNext() {
    State & s = TheState();
    if (s.history.empty())
        return nullptr;
    // Detached, this answers the newest line; attached, it answers the line at the cursor and
    // steps past it. Null at the end leaves the cursor where it is.
    const size_t at = s.detached ? s.history.size() - 1 : s.cursor;
    if (at >= s.history.size())
        return nullptr;
    s.detached = false;
    s.cursor = at + 1;
    return s.history[at].c_str();
}

void CtChatHistoryRewind() {
    TheState().detached = true;
}

void CtChatRememberNameA(const wchar_t name[], uint32_t value) {
    Remember(&TheState().a, name, value);
}

void CtChatRememberNameB(const wchar_t name[], uint32_t value) {
    Remember(&TheState().b, name, value);
}

uint32_t CtChatRecallNameA(std::wstring * name, uint32_t * value) {
    return Recall(TheState().a, name, value);
}

uint32_t CtChatRecallNameB(std::wstring * name, uint32_t * value) {
    return Recall(TheState().b, name, value);
}
