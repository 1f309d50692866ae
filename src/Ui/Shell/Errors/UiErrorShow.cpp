// The entry points of the error dialogs: which dialog a code gets and the code shown with it.
#include "Ui/Shell/Errors/UiError.h"

#include "Base/rtl/Str.h"
#include "Text/Text.h"

#include <iterator>

namespace IUiError {
namespace {

constexpr uint32_t STYLE_BOX = FR_STYLE_POPUP | FR_STYLE_FILL;
// Used for the re-authentication host and by UiErrorCreate; the other entry points add the popup
// bit.
constexpr uint32_t STYLE_NO_POPUP = FR_STYLE_FILL;
constexpr uint32_t CODE_WIDE = 227;
constexpr uint32_t TEXT_WITH_CODE = 1240;

} // namespace

// The buffer holds any 32-bit number: store numbers reach ten digits.
const uint16_t * WithCode(const uint16_t * text, uint32_t code) {
    wchar_t number[16];
    // At least three digits: 7 becomes 007, while a store number such as 1751001 is printed in
    // full.
    StrPrintfW(number, std::size(number), L"%03u", code);
    // The +1 puts the number in the second parameter slot; slots are counted across text and
    // string parameters together.
    return TextEncodeIdParams(TEXT_WITH_CODE, TEXT_PARAM_TEXT1, text, TEXT_PARAM_STR1 + 1, number, TEXT_PARAM_END);
}

} // namespace IUiError

// Code 14 is not told apart here and would get the plain box, so UiErrorShowText has to test for
// it before asking.
FrameProc UiErrorGetProc(uint32_t code) {
    return code == UI_ERROR_CODE_CONFIRM ? UiErrorConfirmBoxProc : UiErrorBoxProc;
}

const uint16_t * UiErrorShownText(const uint16_t * text, uint32_t code) {
    // Compares the chosen proc rather than the code, so a code given another dialog in
    // UiErrorGetProc also loses the appended number without a change here.
    return UiErrorGetProc(code) == UiErrorBoxProc ? IUiError::WithCode(text, code) : text;
}

FrameId UiErrorShowText(FrameId parent, uint32_t childId, const uint16_t * text, uint32_t code) {
    using namespace IUiError;
    // The text is dropped for this code, because the re-authentication host takes no creation
    // parameter.
    if (code == UI_ERROR_CODE_REAUTH)
        return FrCreate(parent, STYLE_NO_POPUP, childId, UiErrorReauthProc, 0, nullptr);
    const uint32_t style = STYLE_BOX | (code == CODE_WIDE ? UI_ERROR_STYLE_WIDE : 0);
    return FrCreate(parent, style, childId, UiErrorGetProc(code), reinterpret_cast<uintptr_t>(UiErrorShownText(text, code)),
                    nullptr);
}

FrameId UiShowError(FrameId parent, uint32_t childId, uint32_t kind, const void * reply) {
    // UiErrorGetText may replace the code, and the replaced value is what picks the dialog and is
    // shown: store code 175 with sub-code 1001 arrives as 1751001.
    uint32_t code = 0;
    const uint16_t * text = UiErrorGetText(kind, reply, &code);
    return UiErrorShowText(parent, childId, text, code);
}

FrameId UiShowErrorCode(FrameId parent, uint32_t childId, uint32_t code) {
    return UiErrorShowText(parent, childId, UiErrorCodeText(code, nullptr), code);
}

FrameId UiErrorCreate(FrameId parent, uint32_t childId, uint32_t code, const wchar_t name[]) {
    using namespace IUiError;
    // A null name falls back to the generic text even for these three codes.
    const TextId named = code == 25 ? 1273 : code == 29 ? 1274 : code == 31 ? 1275 : TEXT_ID_NONE;
    const uint16_t * text = named != TEXT_ID_NONE && name
                                ? TextEncodeIdParams(named, TEXT_PARAM_STR1, TextLiteralFrom(name).c_str(), TEXT_PARAM_END)
                                : UiErrorCodeText(code, nullptr);
    // The number is appended whatever the code, 104 included, and 14 has no special case here,
    // unlike in UiErrorShowText. The temporary literal above lives until its full expression ends,
    // so it outlasts the encoding call.
    return FrCreate(parent, STYLE_NO_POPUP, childId, UiErrorGetProc(code), reinterpret_cast<uintptr_t>(WithCode(text, code)),
                    nullptr);
}

// The text goes to the plain box exactly as given. The flags become host style bits, which
// UiErrorBoxProc translates on creation.
FrameId UiMessageBox(FrameId parent, uint32_t childId, const uint16_t * text, bool noIcon, bool wide) {
    const uint32_t style = IUiError::STYLE_BOX | (noIcon ? UI_ERROR_STYLE_NO_ICON : 0) | (wide ? UI_ERROR_STYLE_WIDE : 0);
    return FrCreate(parent, style, childId, UiErrorBoxProc, reinterpret_cast<uintptr_t>(text), nullptr);
}
