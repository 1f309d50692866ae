// The mark-up text control: an encoded mark-up text shown once decoded, laid out with styles,
// bullets and images, whose links are text buttons that report clicks to the parent; or, with
// CTL_TEXT_ML_LINK_LIST, whose links are handed to the parent instead of being shown.
#pragma once
#include "Engine/Controls/Text/CtlTextMl.h"

#include <string>

// Style bits: one line per run (no wrapping); links handed to the parent; link buttons that act
// on the press.
constexpr uint32_t CTL_TEXT_ML_SINGLE_LINE = 0x2000;
constexpr uint32_t CTL_TEXT_ML_LINK_LIST = 0x4000;
constexpr uint32_t CTL_TEXT_ML_LINKS_ON_PRESS = 0x8000;

// Child ids: an image outside and inside a link, a link button.
constexpr uint32_t CTL_TEXT_ML_CHILD_IMAGE = 0;
constexpr uint32_t CTL_TEXT_ML_CHILD_LINK_IMAGE = 1;
constexpr uint32_t CTL_TEXT_ML_CHILD_LINK = 2;

// Commands. 71 and 72: data a CtlPair {link id, buffer size in units}, result the buffer.
// 73 and 74: result a std::wstring. 75, 77 and 78: a pointer to the ARGB word; 76, 79 and 80 the
// value itself. 82: the encoded text; 83: a CtlTextMlImages.
constexpr uint32_t CTL_TEXT_ML_REFILTER = 70;
constexpr uint32_t CTL_TEXT_ML_GET_LINK_SHOWN = 71;
constexpr uint32_t CTL_TEXT_ML_GET_LINK_TEXT = 72;
constexpr uint32_t CTL_TEXT_ML_GET_DECODED = 73;
constexpr uint32_t CTL_TEXT_ML_GET_SOURCE = 74;
constexpr uint32_t CTL_TEXT_ML_SET_LINK_COLOR = 75;
constexpr uint32_t CTL_TEXT_ML_SET_LINK_EFFECTS = 76;
constexpr uint32_t CTL_TEXT_ML_SET_HOVER_COLOR = 77;
constexpr uint32_t CTL_TEXT_ML_SET_TEXT_COLOR = 78;
constexpr uint32_t CTL_TEXT_ML_SET_FILTER = 79;
constexpr uint32_t CTL_TEXT_ML_SET_EFFECTS = 80;
constexpr uint32_t CTL_TEXT_ML_SET_TEXT = 82;
constexpr uint32_t CTL_TEXT_ML_SET_TEXT_IMAGES = 83;

struct CtlTextMlImages {
    const wchar_t *         text;
    uint32_t                count;
    const wchar_t * const * names;  // image file names; "<img=0>" is the first
};

// Notifications: the link list (data: a CtlTextMlLinkList), a link clicked (value: its id,
// data: the child's own data), the decoded text to filter (data: a std::wstring the parent may
// change), a decoded text taken in (value: the word given with the request).
constexpr uint32_t CTL_TEXT_ML_LINKS = 6;
constexpr uint32_t CTL_TEXT_ML_LINK_CLICKED = 7;
constexpr uint32_t CTL_TEXT_ML_FILTER = 8;
constexpr uint32_t CTL_TEXT_ML_DECODED = 9;

struct CtlTextMlLink {
    int32_t      id;
    std::wstring text;
};
struct CtlTextMlLinkList {
    const CtlTextMlLink * entries;  // null when empty
    uint32_t              count;
};

namespace CtlTextMl {
// A link button's user data. Link texts are cut to the record.
struct AnchorParam {
    int32_t linkId;
    wchar_t linkText[ML_TEXT_UNITS];
};
// Blocks of the process-wide pool that are in use.
uint32_t AnchorCount();
} // namespace CtlTextMl

// No base procedure; the creation parameter is an encoded text or null.
void CtlTextMlProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CtlTextMlSetText(FrameId frame, const wchar_t text[]);
void CtlTextMlSendMsg73(FrameId frame, std::wstring * decoded);
void CtlTextMlSendMsg74(FrameId frame, std::wstring * source);
// The bullet art of every mark-up text: the named texture with its artwork size, the part shown
// (view position and size, also the placed size) and an offset; null releases it.
void CtlTextMlInitArt(const wchar_t name[], Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset);
