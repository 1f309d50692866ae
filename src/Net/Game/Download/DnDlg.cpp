/*
 * Puts the downloader's shared look and message handling on top of the alert dialog. An owner
 * calls Create, adds controls, replaces their data by id and calls Pump in a loop, which paints
 * the changes. A control's click reaches the owner as a stored command that it takes after
 * pumping.
 */
#include "Net/Game/Download/DnDlg.h"
#include "Base/rtl/EdError.h"
#include "Const/Const.h"

namespace IDnDlg {

constexpr AlertColour PATTERN_DARK = DnRgb(115, 115, 115);
constexpr AlertColour PATTERN_LIGHT = DnRgb(125, 125, 125);
constexpr AlertRect LOGO{28, 50, 488, 186};
// Bounds one Pump call, so a steady stream of messages cannot hold up the caller's own work.
constexpr unsigned MAX_PUMP_STEPS = 32;

} // namespace IDnDlg

const char * DnGetTitle() {
    return ConstGetEmbeddedText(CONST_TEXT_ALERT_TITLE);
}

bool CDnDialog::Create() {
    m_command = 0;
    return CAlertDialog::Create(DnGetTitle(), DN_DIALOG_WIDTH, DN_DIALOG_HEIGHT, true);
}

void CDnDialog::AddPageBase(int32_t y0, int32_t y1) {
    using namespace IDnDlg;
    AddControls({DnPattern({0, y0, int32_t(DN_DIALOG_WIDTH), y1},
                           {PATTERN_DARK, PATTERN_DARK, PATTERN_LIGHT, PATTERN_LIGHT}),
                 DnLogo(LOGO)});
}

void CDnDialog::SetData(uint32_t id, const void * bytes, size_t size) {
    for (CAlertControl * control : Controls())
        if (control->Id() == id) {
            // The cast is unchecked: a control addressed by id must be a CDnControl. The first
            // match wins, so ids need to be unique on a page.
            static_cast<CDnControl *>(control)->SetData(bytes, size);
            Dirty();
            return;
        }
    ASSERTMSG(false, "No control of that id");
}

void CDnDialog::SetText(uint32_t id, const char text[]) {
    SetData(id, text, std::char_traits<char>::length(text));
}

void CDnDialog::SetValue(uint32_t id, uint32_t value) {
    SetData(id, &value, sizeof(value));
}

bool CDnDialog::Pump() {
    using namespace IDnDlg;
    // Each step handles one waiting message, or paints what changed when none waits.
    for (unsigned i = 0; i < MAX_PUMP_STEPS && !Closed() && OsWindowPump(false); ++i) {
    }
    return !Closed();
}
