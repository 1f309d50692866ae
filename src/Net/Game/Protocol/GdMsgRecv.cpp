// The gadget group's receive glue, with the assembly of dialog texts longer than one message.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Gadget/GdCli.h"
#include "Net/Game/Protocol/CharMsgRecv.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"

#include <cwchar>
#include <vector>

namespace IGdMsgRecv {

// Far above any dialog; a text that grows past it is dropped whole.
constexpr size_t kTextCap = 16384;
// Buffer growth is rounded up to this many units, so short pieces do not each cause a
// reallocation.
constexpr size_t kTextStep = 128;

// Empty, or one text and its terminator. Pieces after an overlong text are dropped until its end.
std::vector<wchar_t> s_text;
// While this is set s_text is empty, so GdMsgRecv271 passes null for the overlong text and then
// clears the flag.
bool s_dropping;

// Adds one piece from GdMsgRecv270 to the text that GdMsgRecv271 later delivers.
void TextAppend(const wchar_t piece[]) {
    if (s_dropping)
        return;
    // The field is Str(122), so at most 121 units and a terminator; the limit also ends the scan
    // if no terminator is found.
    const size_t n = wcsnlen(piece, 121);
    // The size counts the terminator, so the new piece starts on top of it: after "abc" the size
    // is 4 and "de" goes in at 3, giving size 6.
    const size_t at = s_text.empty() ? 0 : s_text.size() - 1;
    // The terminator counts towards the cap, so the longest text kept is 16383 units.
    if (at + n + 1 > kTextCap) {
        LogPrintA(LOG_LEVEL_ERROR, "Gadget text longer than %u units dropped", uint32_t(kTextCap));
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<wchar_t>().swap(s_text);
        s_dropping = true;
        return;
    }
    // Two pieces of 120 units need 121 and then 241 units, which reserve 128 and then 256.
    if (at + n + 1 > s_text.capacity())
        s_text.reserve((at + n + 1 + kTextStep - 1) / kTextStep * kTextStep);
    s_text.resize(at + n + 1);
    wmemcpy(s_text.data() + at, piece, n);
    s_text[at + n] = 0;
}

} // namespace IGdMsgRecv

using namespace IGdMsgRecv;

// The info struct lives on the stack, so its pointer is good for the length of the call only.
int GdMsgRecv266(const void * record, void *) {
    const CCharRecord r(record);
    GdCliGadgetInfo info{};
    info.value1 = r.Word(8);
    info.value2 = r.Word(12);
    info.kind = uint8_t(r.Word(16));
    GdCliOnGadgetAdd(r.Word(4), &info, r.Text(20));
    return 1;
}

int GdMsgRecv267(const void * record, void *) {
    GdCliOnGadgetRemove(CCharRecord(record).Word(4));
    return 1;
}

int GdMsgRecv268(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnGadgetNotify(r.Word(4), r.Text(8));
    return 1;
}

// The text starts at 8 and takes 122 units of 2 bytes, 244 in all, which puts the next word at
// 252.
int GdMsgRecv269(const void * record, void *) {
    const CCharRecord r(record);
    const CharCliNpcInteraction interaction = {r.Word(4), r.Text(8), r.Word(252), r.Word(256)};
    CharCliOnNpcInteraction(&interaction);
    return 1;
}

int GdMsgRecv270(const void * record, void *) {
    TextAppend(CCharRecord(record).Text(4));
    return 1;
}

// The handler runs before the buffer is freed, so its text pointer ends with this call. Without
// any piece it gets null; after an empty piece it gets an empty string.
int GdMsgRecv271(const void * record, void *) {
    GdCliOnDialogShow(CCharRecord(record).Word(4), s_text.empty() ? nullptr : s_text.data());
    std::vector<wchar_t>().swap(s_text);
    s_dropping = false;
    return 1;
}

int GdMsgRecv272(const void * record, void *) {
    GdCliOnGadgetActivate(CCharRecord(record).Word(4));
    return 1;
}

int GdMsgRecv273(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnPropSequence(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int GdMsgRecv274(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnPropColor(r.Word(4), r.Word(8));
    return 1;
}

int GdMsgRecv275(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnPropTexture(r.Word(4), r.Word(8));
    return 1;
}

int GdMsgRecv276(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnPropPaths(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int GdMsgRecv277(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnGadgetValue(r.Word(4), r.Word(8));
    return 1;
}

int GdMsgRecv278(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnGadgetName(r.Word(4), r.Text(8));
    return 1;
}

int GdMsgRecv279(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnGadgetData(r.Word(4), r.Word(8));
    return 1;
}

int GdMsgRecv280(const void * record, void *) {
    const CCharRecord r(record);
    GdCliOnGadgetFlags(r.Word(4), r.Word(8));
    return 1;
}

// Clearing the flag as well keeps an overlong text of the old connection from swallowing the first
// text of the new one.
void GdMsgTextReset() {
    if (!s_text.empty())
        LogPrintA(LOG_LEVEL_ERROR, "Gadget text of %u units never ended: dropped", uint32_t(s_text.size() - 1));
    std::vector<wchar_t>().swap(s_text);
    s_dropping = false;
}

#ifdef OV_DEV
// The terminator is counted, so an empty piece already gives 1.
uint32_t GdMsgTestTextCount() {
    return uint32_t(s_text.size());
}
#endif
