// Development builds: the login screens' trace lines.
#include "Ui/Pregame/Login/ActLoginDev.h"
#ifdef OV_DEV
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Text/TextParser.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Shell/Errors/UiError.h"

#include <string>
#include <unordered_map>

namespace IActLoginDev {
namespace {

// The owner each named frame is traced under, as its name was.
std::unordered_map<FrameId, const char *> s_owners;

void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const auto owner = s_owners.find(msg->frame);
    // The pointer is taken before the switch, so it stays usable after FR_MSG_DESTROY has erased
    // the map entry. A frame without an entry is traced under the general name.
    const char * trace = owner == s_owners.end() ? "ActLogin" : owner->second;
    switch (msg->message) {
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(trace, msg->frame); break;
    case FR_MSG_SHOW: LogPrintA(0, "%s: frame %u shown %u", trace, msg->frame, uint32_t(data)); break;
    // Dropped with the frame, so the map does not grow and an id used again does not inherit an
    // old owner.
    case FR_MSG_DESTROY: s_owners.erase(msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IActLoginDev

void ActLoginDevName(const char owner[], const wchar_t name[], FrameId frame) {
    LogPrintA(0, "%s: %ls is frame %u", owner, name, frame);
    // Only the pointer is kept, so the owner string must outlive the frame; a constant such as
    // TRACE does. The entry is made before the procedure that looks it up is attached.
    IActLoginDev::s_owners[frame] = owner;
    FrAttachProc(frame, IActLoginDev::TraceProc, 0);
}

void ActLoginDevTracePlacement(const char owner[], FrameId frame) {
    UiDevTracePlacement(owner, frame);
}

void ActLoginDevTraceNotify(const char owner[], FrameId frame, const FrNotify & notify) {
    // Codes up to and including FR_NOTIFY_MOUSE are left out of the log.
    if (notify.code > FR_NOTIFY_MOUSE)
        UiDevTraceNotify(owner, frame, notify);
}

// Logs the ids of the texts a box is built from instead of its wording. Each id brings its own
// leading space, so id 315 gives "texts 315" and a text without ids ends the line at "texts".
void ActLoginDevTraceBox(const char owner[], uint32_t child, uint32_t kind, uint32_t code, const uint16_t * text) {
    TArray<uint32_t> ids;
    TextParseCollectIds(text, TextTerm(text), &ids);
    std::string texts;
    for (size_t i = 0; i < ids.Count(); ++i) {
        texts.push_back(' ');
        texts.append(std::to_string(ids[i]));
    }
    LogPrintA(0, "%s: box child %u kind %u code %u texts%s", owner, child, kind, code, texts.c_str());
}

void ActLoginDevTraceError(const char owner[], uint32_t child, uint32_t kind, const void * reply) {
    // Stays 0 unless UiErrorGetText fills it in; the same code then selects the text that is
    // traced.
    uint32_t code = 0;
    const uint16_t * text = UiErrorGetText(kind, reply, &code);
    ActLoginDevTraceBox(owner, child, kind, code, UiErrorShownText(text, code));
}

void ActLoginDevTraceSubmit(const char owner[], const ActLoginForm & form) {
    // Only the length of the password is written, not its characters.
    LogPrintA(0, "%s: login %.64ls password length %u", owner, form.account, uint32_t(StrLenW(form.password)));
}

void ActLoginDevTraceLines(const char owner[], const FrTextLine lines[], uint32_t count) {
    constexpr uint32_t SHOWN = 512;
    LogPrintA(0, "%s: %u lines", owner, count);
    // The count of drawn characters bounds the output, capped at SHOWN: a line with 600 drawn is
    // printed with a limit of 512.
    for (uint32_t k = 0; k < count; ++k)
        LogPrintA(0, "%s: line %u %.*ls", owner, k, int(lines[k].drawn < SHOWN ? lines[k].drawn : SHOWN), lines[k].text);
}
#endif
