// The control kinds of the alert dialogs: fill, text, button and web link.
#pragma once
#include "App/AlertDlg.h"

#include <optional>
#include <string>

// A control's own copy of its text; a null text draws nothing.
class CAlertOwnText {
public:
    explicit CAlertOwnText(const char text[]) {
        if (text)
            m_text = text;
    }
    const char * Get() const { return m_text ? m_text->c_str() : nullptr; }
private:
    std::optional<std::string> m_text;
};

class CAlertFill : public CAlertControl {
public:
    CAlertFill(uint32_t id, const AlertRect & rect, AlertColour colour);
    void Draw(CAlertDrawContext & context) override;
private:
    AlertColour m_colour;
};

class CAlertText : public CAlertControl {
public:
    CAlertText(uint32_t id, const AlertRect & rect, AlertColour colour, uint32_t textFlags, const char text[]);
    void Draw(CAlertDrawContext & context) override;
private:
    AlertColour m_colour;
    uint32_t m_textFlags;
    CAlertOwnText m_text;
};

// Style bits (ALERT_CTL_STYLE_2, ALERT_CTL_DEFAULT) join the flags of an activatable,
// hovering tab stop.
class CAlertButton : public CAlertControl {
public:
    CAlertButton(uint32_t id, const AlertRect & rect, AlertColour face, AlertColour textColour, uint32_t style,
                 const char text[]);
    void Draw(CAlertDrawContext & context) override;
private:
    AlertColour m_face;
    AlertColour m_textColour;
    CAlertOwnText m_text;
};

// Always underlined; drawn in the hover colour while hovered.
class CAlertLink : public CAlertControl {
public:
    CAlertLink(uint32_t id, const AlertRect & rect, AlertColour normal, AlertColour hover, uint32_t textFlags,
               const char text[]);
    void Draw(CAlertDrawContext & context) override;
private:
    AlertColour m_normal;
    AlertColour m_hover;
    uint32_t m_textFlags;
    CAlertOwnText m_text;
};
