// The link: its table of web pages and captions, the caption given to the text button, and the
// page opened on a click.
#include "Ui/Controls/Text/UiCtlUrl.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiCtlUrl {
namespace {

// Keeps a link number in the frame's parameter word and looks up its page and caption in a fixed
// table. The caption is needed while the text button is being set up, so it is taken from the
// creation parameter; the page is looked up only at the click, from the stored word. A change of
// link therefore has to update both the button's text and the word.
struct CLink {
    uint32_t page;
    TextId   caption;
};

// Links 22 and 25, and 23 and 24, share captions; their pages differ.
constexpr CLink LINKS[UI_URL_LINKS] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},
    {33, 89069}, {34, 16},    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044},
    {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518}, {44, 87519}, {45, 87520}, {46, 87521},
    {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

// Captions and clicks both look links up here, so one assertion guards the table: 25 is the last
// number it accepts.
const CLink & Link(uintptr_t link) {
    ASSERT(link < UI_URL_LINKS);
    return LINKS[link];
}

const wchar_t * Caption(uintptr_t link) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(Link(link).caption));
}

void Clicked(const FrameMsg * msg, const FrNotify & notify) {
    if (notify.code == CTL_TEXT_BTN_CLICKED)
        UiOpenUrlById(Link(*msg->param).page);
}

} // namespace
} // namespace IUiCtlUrl

void UiCtlUrlProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlUrl;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        precreate.baseProc = CtlTextBtnProc;
        precreate.baseParam = reinterpret_cast<uintptr_t>(Caption(precreate.param));
        return;
    }
    case FR_MSG_CREATE: *msg->param = *reinterpret_cast<const uintptr_t *>(data); break;
    case FR_MSG_DESTROY: *msg->param = 0; break;
    case FR_MSG_NOTIFY_SELF: Clicked(msg, *reinterpret_cast<const FrNotify *>(data)); break;
    case UI_URL_SET_LINK:
        // Caption asserts the number's range before the word is replaced. Link 11, for example,
        // shows text 12 and then opens page 4.
        CtlTextBtnSetText(msg->frame, Caption(data));
        *msg->param = data;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
