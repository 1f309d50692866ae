// The communication group (request 106, message 265), the sent-line memory, chat posts and the
// result-code texts.
#include "Client/Communication/CommCli.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliModel.h"
#include "Client/CliPending.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"
#include "Net/Game/Conn/GcRequestRecord.h"
#include "Text/Text.h"

#include <optional>
#include <string>

namespace ICommCli {

using namespace IGcFields;

// Written out as the server's documentation gives them.
constexpr uint32_t DESC_TARGET = 0x10;
constexpr uint32_t DESC_TEXT = 0x8A17;
constexpr uint32_t DESC_SLOT = 0x404;
// Ties the literal descriptors to the field helpers, so a change to either side, such as another
// COMMCLI_TEXT_UNITS, stops the build.
static_assert(AGENT == DESC_TARGET && Str(COMMCLI_TEXT_UNITS) == DESC_TEXT && U32 == DESC_SLOT);

// The message number comes first, then one descriptor for each field in sending order.
constexpr uint32_t kOut106[] = {106, DESC_TARGET, DESC_TEXT};
constexpr uint32_t kIn265[] = {265, DESC_SLOT};

const MsgOutEntry kOutgoing[] = {GC_OUT(kOut106)};
const MsgInEntry kIncoming[] = {GC_IN(kIn265, CommCliOnMsg265)};

// Overlays the decoded record, so the members follow kIn265: the code word, then the slot.
struct Msg265 {
    uint32_t code, slot;
};

// A ring of sent lines. The optional tells a slot never filled from one holding an empty line.
struct History {
    std::optional<std::wstring> lines[COMMCLI_HISTORY];
    uint32_t                    next = 0;
};

History & TheHistory() {
    static History history;
    return history;
}

struct TextRow {
    uint32_t code;
    TextId   text;
};

// Codes 2 and 118 share text 1646.
constexpr TextRow kTexts[] = {
    {2, 1646},  {23, 501},   {28, 715},   {31, 1275},  {36, 499},  {37, 500},   {44, 1268},
    {52, 1922}, {53, 1920},  {54, 1921},  {55, 1918},  {65, 1924}, {91, 502},   {117, 1919},
    {118, 1646}, {123, 1294}, {231, 83574},
};

} // namespace ICommCli

using namespace ICommCli;

void CommCliRegisterMessages() {
    MsgRegisterProtocol(GC_GAME_CHANNEL, 0, kOutgoing, 1, kIncoming, 1);
}

void CommCliUnregisterMessages() {
    MsgUnregisterGroup(GC_GAME_CHANNEL, 0, kOutgoing, 1, kIncoming, 1);
}

void CommCliSendChat(const wchar_t * text, uint32_t target) {
    ASSERT(text);
    History & history = TheHistory();
    // The whole line is stored before sending. The first 16 lines fill slots 0 to 15; the 17th
    // replaces slot 0.
    history.lines[history.next] = std::wstring(text);
    history.next = (history.next + 1) % COMMCLI_HISTORY;
    CGcRecordBuilder(106).Word(target).Text(text, COMMCLI_TEXT_UNITS).Send();
}

int CommCliOnMsg265(const void * record, void *) {
    const uint32_t slot = static_cast<const Msg265 *>(record)->slot;
    // The slot comes from the message, so it is checked before indexing. It is a ring position,
    // not an age; an empty or out-of-range slot reports nothing.
    if (slot < COMMCLI_HISTORY) {
        if (const std::optional<std::wstring> & line = TheHistory().lines[slot])
            GcReportChatLine(line->c_str());
    }
    return 1;
}

// Only the lines go; `next` stays. After three lines and a clear, the next line lands in slot 3.
void CommCliClearHistory() {
    for (std::optional<std::wstring> & line : TheHistory().lines)
        line.reset();
}

void CommCliPostText(uint32_t channel, const uint16_t * text) {
    ASSERT(TextIsValidEncoded(text));
    // The notice lives on the stack for this broadcast only, so a receiver must not keep its
    // address.
    const CommCliChatNotice notice{channel, CharCliReplacePlayerNames(text)};
    FrBroadcastMessage(UI_MSG_CHAT_PLAYER, &notice, 0);
}

// Zero means the code has no text; the whisper handlers then post nothing.
uint32_t CommCliGetTextId(uint32_t code) {
    for (const TextRow & row : kTexts)
        if (row.code == code)
            return row.text;
    return 0;
}

#ifdef OV_DEV
// The pointer belongs to the history and lasts only until its slot is overwritten or cleared.
const wchar_t * CommCliDevHistory(uint32_t slot) {
    ASSERT(slot < COMMCLI_HISTORY);
    const std::optional<std::wstring> & line = TheHistory().lines[slot];
    return line ? line->c_str() : nullptr;
}
#endif
