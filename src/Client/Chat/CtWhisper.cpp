// Whispers and whisper notices from the authentication connection (application messages
// 45-50): filtered, held while delivery is off, and posted to the chat window.
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Communication/CommCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Chat/CtFilter.h"
#include "Client/Chat/CtInternal.h"
#include "Client/Friends/Friend.h"
#include "Client/Party/PyCli.h"
#include "Client/Trade/TrdCli.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Text/Text.h"

#include <array>
#include <cwchar>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>

namespace ICtWhisper {

constexpr uint32_t kWhisperPref = 85;
constexpr uint32_t kSoundFile = 152357;
constexpr uint32_t kSoundFlags = 64;
// Three minutes, measured from a sender's latest accepted whisper, not from the last sound played
// for them.
constexpr uint32_t kSoundPauseMs = 180000;
constexpr TextId   kWhisperText = 1645;

#pragma pack(push, 1)
// Packed because Payload casts the message bytes straight to this type. The assert below pins the
// layout: 4 bytes of code and 40 of name.
struct CodeNamePayload {  // 49
    uint32_t code;
    wchar_t  name[GC_NAME_UNITS];
};
#pragma pack(pop)
static_assert(sizeof(CodeNamePayload) == 44);

struct Pending {
    uint32_t     value;
    std::wstring name;
    std::wstring text;
};

struct Whisperer {
    std::wstring name;
    uint32_t     at;
};

struct State {
    // Zero holds new whispers in the queue; any other value delivers them on arrival.
    uint32_t                                                      delivery = 0;
    std::deque<Pending>                                           queue;
    std::list<Whisperer>                                          byTime;  // oldest first
    // Holds the same names as byTime. Each value points at that name's list node, so a node must
    // leave both containers together.
    std::unordered_map<std::wstring, std::list<Whisperer>::iterator> byName;
#ifdef OV_DEV
    uint32_t sounds = 0;
#endif
};

State & TheState() {
    static State state;
    return state;
}

// The array reference supplies N, so the search stays inside the field; a text that fills it
// completely without a zero is refused.
template <size_t N>
bool Terminated(const wchar_t (&text)[N]) {
    return wmemchr(text, 0, N) != nullptr;
}

// The payload when the message holds a whole one, else null (logged).
template <class T>
const T * Payload(const EvtAppMessage * header) {
    // Only a short message is refused. A longer one passes and its extra bytes are ignored; the
    // payload starts directly behind the header.
    if (header->bytes < sizeof(T)) {
        LogPrintA(LOG_LEVEL_ERROR, "Chat: message %u ignored: %u bytes, %u expected", header->messageId,
                  header->bytes, unsigned(sizeof(T)));
        return nullptr;
    }
    return reinterpret_cast<const T *>(header + 1);
}

void Post(uint32_t channel, const uint16_t * text) {
    CommCliPostText(channel, text);
}

void PostName(TextId id, const wchar_t name[]) {
    Post(COMMCLI_CHANNEL_SYSTEM, TextEncodeIdParams(id, TEXT_PARAM_STR1, TextLiteralFrom(name).c_str(), TEXT_PARAM_END));
}

void RememberPartner(const wchar_t name[]) {
    if (name[0])
        CtChatRememberRecentName(name);
}

// With the preference at zero everybody gets through. Otherwise the sender must be in the party,
// be a friend or LOCAL_A entry, or be a LOCAL_B entry who is the trade partner at this moment.
// Ignored entries and unknown names fail.
bool Accepted(const std::wstring & name) {
    if (!PrefGetNumber(kWhisperPref))
        return true;
    uint32_t index = 0;
    if (const uint32_t player = CharCliFindPlayerByName(name.c_str()))
        if (PyCliPartyFindMember(0, player, &index))
            return true;
    const FriendEntry * entry = FriendFindByCharName(name.c_str());
    if (!entry)
        return false;
    if (entry->type == FRIEND_TYPE_FRIEND || entry->type == FRIEND_TYPE_LOCAL_A)
        return true;
    return entry->type == FRIEND_TYPE_LOCAL_B &&
           TrdCliIsPartner(reinterpret_cast<const uint16_t *>(name.c_str()));
}

void PlaySound() {
    wchar_t file[FILE_NAME_CHARS];
    FileIdToName(kSoundFile, file);
    // The handle is released at once since nothing here controls the sound later.
    if (HSound sound = SndPlay(file, kSoundFlags))
        SndRelease(sound);
#ifdef OV_DEV
    // Counts each request, even one for which SndPlay returned no handle.
    ++TheState().sounds;
#endif
}

// Plays the sound only for a name not heard from within the pause. Each whisper renews the time:
// after one at 0 s, others at 100 s and 250 s stay silent, because the last gap is only 150 s.
void NoteWhisperer(const std::wstring & name) {
    State & s = TheState();
    const uint32_t now = TimeGetMs();
    // The front is the oldest entry, so the loop can stop at the first recent one. The signed
    // difference stays right when the millisecond counter wraps. The map entry goes first, while
    // the node still holds its key.
    while (!s.byTime.empty() && int32_t(now - s.byTime.front().at) >= int32_t(kSoundPauseMs)) {
        s.byName.erase(s.byTime.front().name);
        s.byTime.pop_front();
    }
    auto found = s.byName.find(name);
    if (found == s.byName.end()) {
        s.byTime.push_back({name, now});
        s.byName[name] = std::prev(s.byTime.end());
        PlaySound();
        return;
    }
    found->second->at = now;
    // Splicing moves the node to the newest end without invalidating the iterator kept in byName.
    s.byTime.splice(s.byTime.end(), s.byTime, found->second);
}

// The acceptance test runs at delivery, so a queued whisper is judged by the party, friends and
// trade of that later moment. A refused one makes no sound and leaves no recent name.
void Deliver(const Pending & whisper) {
    if (!Accepted(whisper.name))
        return;
    NoteWhisperer(whisper.name);
    RememberPartner(whisper.name.c_str());
    Post(COMMCLI_CHANNEL_WHISPER_OWN,
         TextEncodeIdParams(kWhisperText, TEXT_PARAM_STR1, TextLiteralFrom(whisper.name.c_str()).c_str(),
                            TEXT_PARAM_STR1 + 1, TextLiteralFrom(whisper.text.c_str()).c_str(), TEXT_PARAM_END));
}

void OnWhisper(const GcNoticePayload & p) {
    if (!Terminated(p.name) || !Terminated(p.text)) {
        LogPrintA(LOG_LEVEL_ERROR, "Chat: whisper ignored: a text without its terminator");
        return;
    }
    const uint32_t level = PrefGetChatFilterLevel();
    // The name is filtered in a scratch copy, only to learn whether a suppress list empties it;
    // the whisper keeps the name as sent. Its text is filtered in place, so censoring shows.
    std::wstring name = p.name;
    Pending whisper{p.value, p.name, p.text};
    if (name.empty() || CtFilterApply(level, name.data()) || CtFilterApply(level, whisper.text.data()))
        return;
    // The filter writes through a raw pointer and cannot change the string's size, so the length
    // is cut to the terminator here.
    whisper.text.resize(wcslen(whisper.text.c_str()));
    State & s = TheState();
    if (s.delivery) {
        Deliver(whisper);
        return;
    }
    // At the cap the oldest whisper makes room, so the queue never exceeds CT_WHISPER_QUEUE.
    if (s.queue.size() >= CT_WHISPER_QUEUE) {
        LogPrintA(LOG_LEVEL_ERROR, "Chat: %u whispers waiting, the oldest dropped", CT_WHISPER_QUEUE);
        s.queue.pop_front();
    }
    s.queue.push_back(std::move(whisper));
}

void OnNotice(const GcMessagePayload & p) {
    if (!Terminated(p.texts[0]) || !Terminated(p.texts[1])) {
        LogPrintA(LOG_LEVEL_ERROR, "Chat: whisper notice ignored: a text without its terminator");
        return;
    }
    // The code picks both the text and the side effects. One without a text ends here, before the
    // switch can act on it.
    const uint32_t code = p.values[0];
    const TextId id = CommCliGetTextId(code);
    if (!id)
        return;
    const wchar_t * name = p.texts[0];
    switch (code) {
    case 2: RememberPartner(name); break;
    // Gives two lines: 1917 with the name alone, then the code's own text below.
    case 118:
        PostName(1917, name);
        RememberPartner(name);
        break;
    // Returns rather than breaks, so this code starts a login and posts no line.
    case 123: GcLogin(nullptr, nullptr, nullptr, nullptr); return;
    case 231: {
        const uint32_t notice[3] = {0, 0, 1};
        FrBroadcastMessage(UI_MSG_CHAR_NOTICE185, notice, 0);
        break;
    }
    default: break;
    }
    Post(COMMCLI_CHANNEL_SYSTEM,
         TextEncodeIdParams(id, TEXT_PARAM_NUM1, p.values[1], TEXT_PARAM_STR1, TextLiteralFrom(name).c_str(),
                            TEXT_PARAM_STR1 + 1, TextLiteralFrom(p.texts[1]).c_str(), TEXT_PARAM_END));
}

} // namespace ICtWhisper

using namespace ICtWhisper;

// Waiting whispers are dropped, not delivered, and each sender's next accepted whisper sounds
// again.
void CtWhispersReset() {
    State & s = TheState();
    s.delivery = 0;
    s.queue.clear();
    s.byTime.clear();
    s.byName.clear();
}

void CtChatLogOnMessage(const EvtAppMessage * header) {
    if (!CtChatLogExists())
        return;
    switch (header->messageId) {
    case 45:
        if (const auto * p = Payload<GcNoticePayload>(header))
            OnWhisper(*p);
        break;
    case 46:
        if (const auto * p = Payload<GcMessagePayload>(header))
            OnNotice(*p);
        break;
    case 47:
        if (const auto * flag = Payload<uint32_t>(header); flag && *flag)
            Post(COMMCLI_CHANNEL_WHISPER, TextEncodeId(1925));
        break;
    case 48:
        // The payload is only a record id; an unknown id or an unterminated name posts nothing.
        if (const auto * id = Payload<std::array<uint8_t, GC_RECORD_BYTES>>(header))
            if (const GcContactRecord * record = GcFindRecordById(id->data()); record && Terminated(record->name))
                PostName(1891, record->name);
        break;
    case 49:
        if (const auto * p = Payload<CodeNamePayload>(header); p && Terminated(p->name)) {
            // Code 0 has its own text, 1890; a non-zero code missing from the table posts nothing.
            const TextId id = p->code ? CommCliGetTextId(p->code) : 1890;
            if (id)
                PostName(id, p->name);
        }
        break;
    case 50:
        if (const auto * number = Payload<uint32_t>(header)) {
            Post(COMMCLI_CHANNEL_SYSTEM, TextEncodeIdParams(1892, TEXT_PARAM_NUM1, *number, TEXT_PARAM_END));
            // 29 gives one line, 30 gives both.
            if (*number >= 30)
                Post(COMMCLI_CHANNEL_SYSTEM, TextEncodeId(1926));
        }
        break;
    default: break;
    }
}

void CtChatLogSetWhisperDelivery(uint32_t flag) {
    State & s = TheState();
    if (flag) {
        std::deque<Pending> queue;
        // The queue is moved out and delivery switched on before anything is posted, so a whisper
        // arriving during the loop goes straight out and cannot alter the container being walked.
        queue.swap(s.queue);
        s.delivery = flag;
        for (const Pending & whisper : queue)
            Deliver(whisper);
    }
    // For a zero flag this is the whole effect; the queue stays as it is.
    s.delivery = flag;
}

void CtChatLogHoldWhispers() {
    if (CtChatLogExists())
        TheState().delivery = 0;
}

#ifdef OV_DEV
uint32_t CtDevWhisperSounds() {
    return TheState().sounds;
}

uint32_t CtDevQueuedWhispers() {
    return uint32_t(TheState().queue.size());
}
#endif
