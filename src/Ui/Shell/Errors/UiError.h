// The Errors folder: error texts and error dialogs.
// Error texts and error dialogs: failed server replies and bare error codes become localised
// messages in a small modal box. The boxes only tell their parent how they were closed
// (6 dismissed, 7 accepted or resolved); the parent decides what follows.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Notifications of the error dialogs to their parent.
enum : uint32_t {
    UI_ERROR_DISMISSED = 6,
    UI_ERROR_ACCEPTED = 7,
};

// Style bits of an error box frame: no icon, wide text.
constexpr uint32_t UI_ERROR_STYLE_NO_ICON = 0x1000;
constexpr uint32_t UI_ERROR_STYLE_WIDE = 0x2000;

// Codes with a dialog of their own.
constexpr uint32_t UI_ERROR_CODE_REAUTH = 14;
constexpr uint32_t UI_ERROR_CODE_CONFIRM = 104;

// A failed reply of `kind` (the application message it came as; its record starts with the
// code). Returns the dialog's frame.
FrameId UiShowError(FrameId parent, uint32_t childId, uint32_t kind, const void * reply);
// A bare code: its generic text.
FrameId UiShowErrorCode(FrameId parent, uint32_t childId, uint32_t code);
// A code with one name parameter (codes 25, 29 and 31 name it).
FrameId UiErrorCreate(FrameId parent, uint32_t childId, uint32_t code, const wchar_t name[]);
// Any text (encoded), no code: style 0xA0 plus the no-icon and wide bits the flags ask for.
FrameId UiMessageBox(FrameId parent, uint32_t childId, const uint16_t * text, bool noIcon, bool wide);

// The text of a reply; *code becomes the number shown (store codes 175 and 179 take their
// sub-code). Per-thread buffer (Text.h).
const uint16_t * UiErrorGetText(uint32_t kind, const void * reply, uint32_t * code);
// The generic text of a code (1272 for a code of no table); clears *flag when given.
const uint16_t * UiErrorCodeText(uint32_t code, bool * flag);
// Shows a text for a code: the code's dialog, with the code appended in the plain box.
FrameId          UiErrorShowText(FrameId parent, uint32_t childId, const uint16_t * text, uint32_t code);
// The text that dialog shows (per-thread buffer).
const uint16_t * UiErrorShownText(const uint16_t * text, uint32_t code);
FrameProc        UiErrorGetProc(uint32_t code);

// The dialogs; the creation parameter is the message text (encoded).
void UiErrorBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiErrorConfirmBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiErrorReauthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

namespace IUiError {
// Text ids of the tables (TEXT_ID_NONE when a table has none).
uint32_t CodeTextId(uint32_t code);
uint32_t StoreSubCodeTextId(uint32_t subCode);
// The web page a link of an error text opens; 0 for none.
uint32_t LinkPage(uint32_t link);
// The text naming the reply's address and a resume address (24-byte addresses, null or all
// zeros for none; a resume address equal to the reply's is not named twice).
const uint16_t * WithAddresses(const uint16_t * text, const uint8_t * reply, const uint8_t * resume);
// The text with the code after it, in at least three digits.
const uint16_t * WithCode(const uint16_t * text, uint32_t code);
// A suspension of `minutes` for `reason`: the login text.
const uint16_t * BanText(uint32_t minutes, uint32_t reason);
} // namespace IUiError
