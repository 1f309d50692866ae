// Text styles: a font number, a flags word and a colour, found by number or by name.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <vector>

namespace IFrame {
namespace {

// Keeps the text styles in one table indexed by style number. FrDefineTextStyle grows the table
// and fills a slot, and lookups by number fall back to another entry or to BUILT_IN rather than
// fail. Heights come from the font of the style found that way.
constexpr CTextStyle BUILT_IN = {0, 0, 0xFFFFFFFFu, nullptr};

std::vector<CTextStyle> & Styles() {
    static std::vector<CTextStyle> s_styles;
    return s_styles;
}

wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

// Stops at the first difference or at a's end; the last comparison then holds only if both strings
// ended together.
bool SameName(const wchar_t a[], const wchar_t b[]) {
    while (*a && FoldAscii(*a) == FoldAscii(*b)) {
        ++a;
        ++b;
    }
    return FoldAscii(*a) == FoldAscii(*b);
}

} // namespace

// The reference points into the table, so a definition that grows it ends its validity.
const CTextStyle & TextStyleGet(uint32_t style) {
    const std::vector<CTextStyle> & styles = Styles();
    if (styles.empty())
        return BUILT_IN;
    // A number past the end takes the last entry: 9 in a table of six gives 5.
    size_t k = std::min<size_t>(style, styles.size() - 1);
    while (k && !(styles[k].color >> 24))
        --k;
    ASSERT(styles[k].color >> 24);
    return styles[k];
}

void TextStyleReset() {
    Styles().clear();
}

} // namespace IFrame

void FrDefineTextStyle(uint32_t style, uint32_t font, uint32_t flags, uint32_t color, const wchar_t name[]) {
    ASSERT(color >> 24);
    std::vector<IFrame::CTextStyle> & styles = IFrame::Styles();
    // Skipped numbers become BUILT_IN: defining 5 first fills 0 to 4 with it.
    if (styles.size() <= style)
        styles.resize(style + 1, IFrame::BUILT_IN);
    styles[style] = IFrame::CTextStyle{font, flags, color, name};
}

int32_t FrFindTextStyle(const wchar_t name[]) {
    ASSERT(name);
    const std::vector<IFrame::CTextStyle> & styles = IFrame::Styles();
    // With duplicate names the lowest number wins.
    for (size_t i = 0; i < styles.size(); ++i) {
        if (styles[i].name && IFrame::SameName(styles[i].name, name))
            return int32_t(i);
    }
    return -1;
}

float FrGetStyleHeight(uint32_t style) {
    float height = 0;
    HandleClose(IFrame::FontGet(IFrame::TextStyleGet(style).font, &height, nullptr));
    return height;
}

float FrGetTextHeight(FrameId frame) {
    return FrGetStyleHeight(FrMsgGetFrame(frame)->text.style);
}

void FrSetTextStyle(FrameId frame, uint32_t style) {
    IFrame::CFrame * f = FrMsgGetFrame(frame);
    f->text.style = style;
    FrMsgSendInternal(f, FR_MSG_TEXT_STYLE_CHANGED, 0, 0);
}
