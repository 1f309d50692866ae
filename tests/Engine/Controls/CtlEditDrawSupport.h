// The edit drawn on the recording device with text measured at 10 units a unit: a skin above
// the edit logs the background kinds it asks for and the text it draws, a parent the
// notifications it hears.
#pragma once
#include "CtlTestSupport.h"
#include "../Frame/FrContentSupport.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Frame/FrMsg.h"
#include "Text/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace CtlEditDrawSupport {

constexpr float    UNIT = 10;
constexpr uint32_t KEY_RIGHT = 30;
constexpr TextId   HINT_TEXT = 3000;  // decodes to "#3000"
constexpr Vec2     EDIT_SIZE{208, 30};  // content 200 by 22 inside the margins of 4

inline void FixedMeasure(const wchar_t text[], uint32_t length, float maxWidth, uint32_t, uint32_t * count, float * width) {
    uint32_t n = 0;
    while (n < length && text[n] && (n + 1) * UNIT <= maxWidth)
        ++n;
    *count = n;
    *width = float(n) * UNIT;
}

inline std::vector<std::string> g_drawn;
// The text of each text draw.
inline std::vector<std::wstring> g_texts;
inline std::vector<uint32_t>    g_notes;

inline std::string Rect(const FrRect & r) {
    char text[80];
    std::snprintf(text, sizeof(text), "%g,%g-%g,%g", double(r.x0), double(r.y0), double(r.x1), double(r.y1));
    return text;
}

// Above the edit: "bg KIND LAYER RECT [ARGB]" for each background and "text X" for the text.
inline void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        FrDefaultProc(msg, data, result);
        char line[120];
        std::snprintf(line, sizeof(line), "bg %u L%u %s", unsigned(record.kind), unsigned(record.layer),
                      Rect(record.rect).c_str());
        g_drawn.push_back(line);
        return;
    }
    if (msg->message == CTL_EDIT_MSG_DRAW_TEXT) {
        const auto & text = *reinterpret_cast<const FrTextDraw *>(data);
        g_texts.emplace_back(text.text, text.length);
    }
    if (msg->message == CTL_EDIT_MSG_DRAW_TEXT)
        g_drawn.push_back("text " + std::to_string(int(reinterpret_cast<const FrTextDraw *>(data)->rect.x0)));
    FrDefaultProc(msg, data, result);
}

inline void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY)
        g_notes.push_back(reinterpret_cast<const FrNotify *>(data)->code);
    FrDefaultProc(msg, data, result);
}

class CtlEditDraw : public CFrameDrawTest {
protected:
    CtlEditDraw() { FrTestSetTextMeasure(FixedMeasure); }
    ~CtlEditDraw() override { FrTestSetTextMeasure(nullptr); }

    FrameId Open(uint32_t style, const wchar_t text[], Vec2 size = EDIT_SIZE) {
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 400});
        m_edit = FrCreate(m_parent, style, 1, CtlEditProc, 0, nullptr);
        FrAttachProc(m_edit, SkinProc, 0);
        FrSetPosition(m_edit, {100, 100}, size);
        CtlEditSetText(m_edit, text);
        return m_edit;
    }

    // The drawn lines of one update.
    std::vector<std::string> Drawn() {
        g_drawn.clear();
        g_texts.clear();
        FrInvalidate(m_edit);
        Step();
        return g_drawn;
    }

    // A framework message to the edit, as the framework sends it.
    void Send(uint32_t message, const void * record) {
        FrMsgSendInternal(FrMsgGetFrame(m_edit), message, reinterpret_cast<uintptr_t>(record), 0);
    }

    void Key(uint32_t action, uint32_t modifiers = 0) {
        const FrKeyRecord key{action, 0, modifiers};
        Send(FR_MSG_KEY_ACTION, &key);
    }

    void ImeState(uint32_t detail, uint32_t state) {
        const FrImeStateRecord record{detail, state};
        Send(FR_MSG_IME_STATE, &record);
    }

    static std::vector<std::string> Only(const std::vector<std::string> & lines, const std::string & prefix) {
        std::vector<std::string> kept;
        for (const std::string & line : lines)
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }

    CCtlTextStrings m_strings;
    FrameId         m_parent = 0, m_edit = 0;
};

} // namespace CtlEditDrawSupport
