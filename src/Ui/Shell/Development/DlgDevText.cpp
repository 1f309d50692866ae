/*
 * Fills a popup with a list inside a view: for each text style a sample drawn in it and a text of
 * its definition, then one line per mark-up colour name. DlgDevTextProc drives it: creation calls
 * Build, and a measure request is answered with the view's own measure. DlgDevTextDescribe needs
 * no frame, only a style record and a height, and Build calls it for each style. The items' ids
 * come from one running count, so their order of adding is also their numbering.
 */
#include "Ui/Shell/Development/DlgDevText.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Shell/Development/DlgDevLiteral.h"

#include <iterator>

namespace IDlgDevText {
namespace {

constexpr uint32_t CHILD_VIEW = 0;
constexpr uint32_t VIEW_STYLE = 0x20380;
constexpr uint32_t POPUP_STYLE = 0x20;
constexpr uint32_t DIALOG_FLAGS = 89;
constexpr uint32_t SAMPLE_TEXT = 41;
constexpr uint32_t MARKUP_TEXT_STYLE = 9;
constexpr uint32_t DESCRIPTION_COLOR = 0xFFFEF0C7;

// Indexed by the style's id, as FONT_NAMES is by its font number, so the order of the entries
// matters.
constexpr const wchar_t * STYLE_NAMES[] = {L"BODY",     L"BODY_EMPHASIS", L"BODY_DEEMPHASIS",   L"CONTROL",
                                           L"CONTROL_DISABLED", L"CONTROL_HIGHLIGHT", L"TITLEBAR", L"HEADER_1",
                                           L"HEADER_2", L"BANNER_SUB",    L"BANNER",            L"CINECAPTION"};
constexpr const wchar_t * FONT_NAMES[] = {L"BODY",     L"BODY_EMPHASIS", L"TITLEBAR",   L"HEADER_1",
                                          L"HEADER_2", L"CINECAPTION",   L"BANNER_SUB", L"BANNER"};

struct Effect {
    uint32_t      bit;
    const wchar_t * name;
};
constexpr Effect EFFECTS[] = {{0x1, L"Bold"},          {0x2, L"Hotkey"},         {0x4, L"Inverse"},
                              {0x8, L"Outline"},       {0x10, L"Shadow"},        {0x20, L"Shadow Inverse"},
                              {0x40, L"Shadow Soft"},  {0x80, L"Strikeout"},     {0x100, L"Underline"}};

constexpr const wchar_t * COLOR_NAMES[] = {
    L"@CinName",  L"@ItemCommon", L"@ItemEnhance", L"@ItemUncommon", L"@ItemRare",
    L"@ItemUnique", L"@ItemDull", L"@ItemBasic",   L"@ItemBonus",    L"@ItemAssign",
    L"@ItemCustom", L"@ItemRestrict", L"@Label",   L"@Quest",        L"@Warning"};

// The array's length is deduced, so an index past the end gives "?" instead of reading beyond the
// table.
template <size_t N> const wchar_t * NameOf(const wchar_t * const (&names)[N], uint32_t index) {
    return index < N ? names[index] : L"?";
}

// The formatted piece must fit 256 characters with its terminator; it is copied into the returned
// string, so the local buffer may go.
std::wstring Printf(const wchar_t format[], auto... values) {
    wchar_t line[256];
    StrPrintfW(line, std::size(line), format, values...);
    return line;
}

// Uses up one id of the caller's count per item. The list writes the new frame through the pointer
// in the message's last parameter, and a zero left there fails the assertion.
FrameId Add(FrameId list, uint32_t & childId, FrameProc proc, const uint16_t * text) {
    const CtlChildDesc desc{0, int32_t(childId++), proc, reinterpret_cast<uintptr_t>(text)};
    FrameId item = 0;
    FrSendMessage(list, CTL_FRAME_LIST_ADD, reinterpret_cast<uintptr_t>(&desc), reinterpret_cast<uintptr_t>(&item));
    ASSERT(item);
    return item;
}

void Build(FrameId dialog) {
    const CtlViewChildDesc content{0, CtlFrameListProc, 0};
    // Add sends its list messages to this view, not to the frame list named as its content.
    const FrameId view = FrCreate(dialog, VIEW_STYLE, CHILD_VIEW, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                                  nullptr);
    uint32_t childId = 0;
    // Two items per style, so style i has its sample at id 2i and its description at 2i + 1: style
    // 3 has 6 and 7. The colour lines follow from twice the number of styles.
    for (uint32_t i = 0; i < CONST_TEXT_STYLES; ++i) {
        const FrameId sample = Add(view, childId, CtlTextProc, TextEncodeId(SAMPLE_TEXT));
        FrSetTextStyle(sample, i);
        const std::wstring description = DlgDevTextDescribe(*ConstGetTextStyle(i), FrGetStyleHeight(i));
        const FrameId text = Add(view, childId, CtlTextProc, DlgDevLiteral(description.c_str()));
        FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&DESCRIPTION_COLOR), 0);
    }
    for (const wchar_t * color : COLOR_NAMES) {
        // The name serves as both the colour and the text, so "@Quest" becomes
        // "<c=@Quest>@Quest</c>".
        const std::wstring markup = Printf(L"<c=%ls>%ls</c>", color, color);
        FrSetTextStyle(Add(view, childId, CtlTextMlProc, DlgDevLiteral(markup.c_str())), MARKUP_TEXT_STYLE);
    }
    FrAttachProc(dialog, UiCtlDlgProc, DIALOG_FLAGS);
    FrSetCaption(dialog, DlgDevLiteral(L"DlgDevText"));
}

} // namespace
} // namespace IDlgDevText

std::wstring DlgDevTextDescribe(const ConstTextStyle & style, float height) {
    using namespace IDlgDevText;
    std::wstring text = Printf(L"    * Style: %ls (%d)\n    * Font: %ls (%d)\n", NameOf(STYLE_NAMES, style.id),
                               int(style.id), NameOf(FONT_NAMES, style.font), int(style.font));
    text += Printf(L"    * Effects: %#x", style.flags);
    // Each named bit is cleared from `left` as it is written, so what remains decides between a
    // comma and the closing bracket. Flags 0x11 give "(Bold, Shadow)"; a bit without a name stays
    // to the end, so 0x201 gives "(Bold, ?)". With no flags the brackets are left out.
    if (uint32_t left = style.flags) {
        text += L" (";
        for (const Effect & effect : EFFECTS) {
            if (!(left & effect.bit))
                continue;
            left &= ~effect.bit;
            text += effect.name;
            text += left ? L", " : L")";
        }
        if (left)
            text += L"?)";
    }
    text += L"\n";
    text += Printf(L"    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n", style.red, style.green, style.blue, style.red,
                   style.green, style.blue);
    text += Printf(L"    * Height: %.1f\n\n", double(height));
    return text;
}

void DlgDevTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= IDlgDevText::POPUP_STYLE; return;
    case FR_MSG_CREATE: IDlgDevText::Build(msg->frame); return;
    // The view is measured within the size offered to the dialog, and the answer goes back through
    // the record's pointer, not through the procedure's third parameter.
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = FrMeasure(FrGetChild(msg->frame, IDlgDevText::CHILD_VIEW), {record.width, record.height});
        return;
    }
    default: return;
    }
}
