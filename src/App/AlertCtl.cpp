#include "App/AlertCtl.h"

namespace IAlertCtl {

constexpr AlertColour BLACK{0, 0, 0, 255};
constexpr uint32_t CLICKABLE = ALERT_CTL_ACTIVATABLE | ALERT_CTL_HOVERS | ALERT_CTL_TAB_STOP;
constexpr int BEVEL_OFFSET = 64;
constexpr int32_t FOCUS_INSET = 4;
constexpr int32_t FOCUS_MIN_SIZE = 8;

AlertRect Inset(const AlertRect & rect, int32_t by) {
    return {rect.x0 + by, rect.y0 + by, rect.x1 - by, rect.y1 - by};
}

} // namespace IAlertCtl

CAlertFill::CAlertFill(uint32_t id, const AlertRect & rect, AlertColour colour)
    : CAlertControl(id, 0, rect), m_colour(colour) {}

void CAlertFill::Draw(CAlertDrawContext & context) {
    context.Fill(m_colour, Rect());
}

CAlertText::CAlertText(uint32_t id, const AlertRect & rect, AlertColour colour, uint32_t textFlags,
                       const char text[])
    : CAlertControl(id, 0, rect), m_colour(colour), m_textFlags(textFlags), m_text(text) {}

void CAlertText::Draw(CAlertDrawContext & context) {
    context.DrawText(m_colour, Rect(), m_textFlags, m_text.Get());
}

CAlertButton::CAlertButton(uint32_t id, const AlertRect & rect, AlertColour face, AlertColour textColour,
                           uint32_t style, const char text[])
    : CAlertControl(id, style | IAlertCtl::CLICKABLE, rect), m_face(face), m_textColour(textColour), m_text(text) {}

void CAlertButton::Draw(CAlertDrawContext & context) {
    using namespace IAlertCtl;
    const AlertRect & rect = Rect();
    if (!m_text.Get() || rect.Width() < 2 || rect.Height() < 2)
        return;
    bool pressed = Has(ALERT_CTL_PRESSED);
    bool shownDefault = Has(ALERT_CTL_SHOWN_DEFAULT);
    int32_t light = pressed && !shownDefault ? 2 : 1;
    int32_t dark = pressed && shownDefault ? 1 : 2;
    context.Bevel(m_face, shownDefault ? Inset(rect, 1) : rect, light, dark, pressed ? -BEVEL_OFFSET : BEVEL_OFFSET,
                  -BEVEL_OFFSET);
    if (shownDefault)
        context.Outline(BLACK, rect, 1);
    AlertRect textRect = rect;
    if (pressed)
        textRect = {rect.x0 + 1, rect.y0 + 1, rect.x1 + 1, rect.y1 + 1};
    context.DrawText(m_textColour, textRect, ALERT_TEXT_CENTER | ALERT_TEXT_VCENTER, m_text.Get());
    if (Has(ALERT_CTL_FOCUSED) && rect.Width() > FOCUS_MIN_SIZE && rect.Height() > FOCUS_MIN_SIZE)
        context.DottedOutline(BLACK, Inset(rect, FOCUS_INSET));
}

CAlertLink::CAlertLink(uint32_t id, const AlertRect & rect, AlertColour normal, AlertColour hover,
                       uint32_t textFlags, const char text[])
    : CAlertControl(id, IAlertCtl::CLICKABLE, rect), m_normal(normal), m_hover(hover),
      m_textFlags(textFlags | ALERT_TEXT_UNDERLINE), m_text(text) {}

void CAlertLink::Draw(CAlertDrawContext & context) {
    const char * text = m_text.Get();
    if (!text)
        return;
    context.DrawText(Has(ALERT_CTL_HOVERED) ? m_hover : m_normal, Rect(), m_textFlags, text);
    if (Has(ALERT_CTL_FOCUSED)) {
        const AlertRect & rect = Rect();
        int32_t width = int32_t(context.MeasureText(m_textFlags, text));
        int32_t height = int32_t(context.FontHeight(m_textFlags));
        context.DottedOutline(IAlertCtl::BLACK, {rect.x0, rect.y0, rect.x0 + width, rect.y0 + height});
    }
}
