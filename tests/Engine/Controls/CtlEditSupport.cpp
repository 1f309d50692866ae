/*
 * Drives one edit control through raised input events and reads back what it holds. BuildEdit
 * makes the parent and the edit, Run turns a textual step into key events, messages or clipboard
 * calls, and RunEditCase plays a list of steps and compares text, selection and notes. The
 * parent's procedure and some steps append to the same file-wide list of notes, so notifications
 * and recorded selections stand in the order they happened. The state is read from the control's
 * own object, which exists only once BuildEdit has run.
 */
#include "CtlEditSupport.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/Clipboard.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Text/Text.h"

#include <windows.h>

#include <cstring>
#include <sstream>

namespace {

constexpr uint32_t OTHER_KEY = 116;
constexpr TextId   LITERAL_CARRIER = 8;  // "%str1%"

std::vector<std::string> g_notes;
std::wstring g_warning;

// Notes only codes from 6 up, and only from child 1, the id BuildEdit gives the edit; lower codes
// leave no trace in a case's notes.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code >= 6 && notify->childId == 1)
            g_notes.push_back(std::to_string(notify->code));
    }
    FrDefaultProc(msg, data, result);
}

void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        // The frame is created with this procedure, so the edit's own has to be named as its base
        // here for the frame to behave as an edit.
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlEditProc;
        return;
    }
    if (msg->message == CTL_EDIT_MSG_QUERY_CAPS_WARNING) {
        // Hands out a pointer into the file-wide string, which therefore must not change while the
        // edit may still read it.
        reinterpret_cast<CtlEditCapsWarning *>(result)->text = g_warning.c_str();
        return;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

void CtlEditTest::SetUp() {
    CCtlKeyTest::SetUp();
    m_strings.emplace();
    g_notes.clear();
    // The carrier text is nothing but its parameter, so the literal passed is what it decodes to.
    // The assignment copies the encoded units up to the first zero.
    g_warning = reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, L"Caps Lock is on", TEXT_PARAM_END));
}

void CtlEditTest::TearDown() {
    // The ids are cleared so that a BuildEdit after the next SetUp does not destroy a frame of the
    // context that ends here.
    m_parent = m_edit = 0;
    m_strings.reset();
    CCtlKeyTest::TearDown();
}

void CtlEditTest::BuildEdit(uint32_t style, bool skin) {
    if (m_parent)
        FrDestroy(m_parent);
    m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
    FrSetPosition(m_parent, {0, 0}, {800, 300});
    m_edit = FrCreate(m_parent, style, 1, skin ? SkinProc : CtlEditProc, 0, nullptr);
    FrSetPosition(m_edit, {300, 100}, {200, 30});
    IFrame::LayoutPass();
    FrSetFocus(m_edit);
    // Cleared last, so that notifications raised by creation, layout and focus do not count among
    // a case's notes.
    g_notes.clear();
}

// Finds the handler entry whose procedure is CtlEditProc and takes its parameter as the control's
// object. It looks by procedure and not by position, as a skin may share the frame. The reference
// is good only while this edit lives.
ICtlEdit::CCtlEdit & CtlEditTest::State() const {
    const auto & handlers = FrMsgGetFrame(m_edit)->msg.handlers;
    for (size_t i = 0; i < handlers.Count(); ++i) {
        if (handlers[i].proc == CtlEditProc)
            return *reinterpret_cast<ICtlEdit::CCtlEdit *>(handlers[i].param);
    }
    throw std::runtime_error("no edit procedure");
}

void CtlEditTest::TypeUnits(const std::wstring & units) {
    for (const wchar_t unit : units) {
        // The same key goes with every unit, so the text comes from the character event alone. A
        // surrogate pair takes two rounds, one for each unit.
        RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
        RaiseWords(EVT_CHAR, uint32_t(unit), 0, 0);
        RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    }
}

void CtlEditTest::Key(uint32_t key, uint32_t modifiers) {
    RaiseWords(EVT_KEY_DOWN, key, 0, modifiers);
    RaiseWords(EVT_KEY_UP, key, 0, modifiers);
}

void CtlEditTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    // Drops the first word and exactly one space, so further spaces belong to the text: "type"
    // followed by two spaces and "a" types a space and "a".
    const std::string rest = step.size() > word.size() + 1 ? step.substr(word.size() + 1) : "";
    // Numbers left out of a step stay 0: "key 30" reads a = 30 and b = 0, a key without modifiers.
    uint32_t a = 0, b = 0;
    if (word == "type") {
        TypeUnits(Unescaped(rest));
    } else if (word == "key") {
        in >> a >> b;
        Key(a, b);
    } else if (word == "sel") {
        in >> a >> b;
        CtlEditSetSelection(m_edit, a, b);
    } else if (word == "max") {
        in >> a;
        FrSendMessage(m_edit, CTL_EDIT_MSG_SET_MAX_LENGTH, a, 0);
    } else if (word == "set") {
        CtlEditSetText(m_edit, Unescaped(rest).c_str());
    } else if (word == "readonly") {
        in >> a;
        FrSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, a, 0);
    } else if (word == "note") {
        g_notes.push_back(Selection());
    } else if (word == "paste") {
        // A failed assertion leaves Run here, so Ctrl+V is not sent with an older text on the
        // clipboard.
        ASSERT_TRUE(PutOnClipboard(Unescaped(rest)));
        Key('V', 2);
    } else if (word == "put") {
        ASSERT_TRUE(PutOnClipboard(Unescaped(rest)));
    } else if (word == "copy" || word == "cut") {
        Key(word == "copy" ? 'C' : 'X', 2);
    } else if (word == "clip") {
        g_notes.push_back("clip " + Escaped(ClipboardText()));
    } else {
        CCtlKeyTest::Run(step);
    }
}

void CtlEditTest::RunEditCase(const CtlEditCase & c) {
    BuildEdit(c.style);
    for (const std::string & step : c.steps)
        Run(step);
    // Both sides are compared escaped, so a mismatch prints control and non-ASCII characters
    // readably.
    EXPECT_EQ(Escaped(HeldText()), Escaped(c.text)) << c.name;
    EXPECT_EQ(Selection(), std::to_string(c.caret) + ":" + std::to_string(c.anchor)) << c.name;
    EXPECT_EQ(NotesText(), c.notes) << c.name;
}

std::wstring CtlEditTest::HeldText() const {
    return State().Text();
}

std::wstring CtlEditTest::Shown() const {
    ICtlEdit::CUnits shown;
    State().DisplayString(&shown);
    return shown.data();
}

std::string CtlEditTest::Selection() const {
    return std::to_string(State().m_caret) + ":" + std::to_string(State().m_anchor);
}

std::vector<std::string> & CtlEditTest::Notes() {
    return g_notes;
}

// Folds only runs of purely numeric notes; a selection holds a colon and is written out each time.
// The notes 7, 7, 3:3, 3:3, 8 give "7*2 3:3 3:3 8".
std::string CtlEditTest::NotesText() {
    std::string text;
    for (size_t i = 0; i < g_notes.size();) {
        size_t run = 1;
        while (i + run < g_notes.size() && g_notes[i + run] == g_notes[i])
            ++run;
        const bool code = g_notes[i].find_first_not_of("0123456789") == std::string::npos;
        if (!text.empty())
            text += " ";
        if (code && run > 1) {
            text += g_notes[i] + "*" + std::to_string(run);
            i += run;
        } else {
            text += g_notes[i];
            ++i;
        }
    }
    return text;
}

std::string CtlEditTest::Escaped(const std::wstring & text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\u%04X", unsigned(c));
            out += hex;
        }
    }
    return out;
}

std::wstring CtlEditTest::Unescaped(const std::string & text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\u") == 0 && i + 6 <= text.size()) {
            out += wchar_t(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            // Going through uint8_t keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
            // 0x00E9, not 0xFFE9.
            out += wchar_t(uint8_t(text[i]));
        }
    }
    return out;
}

void CtlEditTest::FrSendCmd76Hint(TextId text) {
    FrSendCmd76(m_edit, reinterpret_cast<uintptr_t>(TextEncodeId(text)));
}

void CtlEditTest::SetCapsLock(bool on) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The low bit is the toggle state and the high bit would mean held down. The rest of the table
    // is written back as it was read.
    keys[VK_CAPITAL] = on ? 1 : 0;
    SetKeyboardState(keys);
}

std::wstring CtlEditTest::ClipboardText() {
    TArray<wchar_t> text;
    ClipboardPaste(4096, &text);
    return text.Data();
}

bool CtlEditTest::PutOnClipboard(const std::wstring & text) {
    // EmptyClipboard makes the window that opened the clipboard its owner, and SetClipboardData
    // fails without one; a message-only window is enough.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    bool put = false;
    // The system's clipboard service may hold the clipboard for a moment after the last change.
    bool open = false;
    // Up to 50 tries 10 ms apart, about half a second; after that the function returns false.
    for (int attempt = 0; attempt < 50 && !(open = OpenClipboard(owner)); ++attempt)
        Sleep(10);
    if (open) {
        EmptyClipboard();
        // CF_UNICODETEXT ends with a zero, so "abc" takes (3 + 1) * 2 = 8 bytes.
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(block), text.c_str(), bytes);
            GlobalUnlock(block);
            put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // on failure.
            if (!put)
                GlobalFree(block);
        }
        CloseClipboard();
    }
    DestroyWindow(owner);
    return put;
}
