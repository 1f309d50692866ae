// Inside the edit control: its state object, the text model's helpers and the character filter.
#pragma once
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Base/rtl/Mem.h"

#include <functional>
#include <memory>
#include <vector>

namespace ICtlEdit {

// Buffers that may have held a password are wiped before the heap gets them back.
template <class T> struct CWipeAlloc {
    using value_type = T;
    CWipeAlloc() = default;
    template <class U> CWipeAlloc(const CWipeAlloc<U> &) {}
    T * allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T * p, size_t n) {
        MemWipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const CWipeAlloc<U> &) const { return true; }
};
using CUnits = std::vector<wchar_t, CWipeAlloc<wchar_t>>;

constexpr uint32_t MAX_LENGTH_DEFAULT = 0xFFFF;
constexpr uint32_t LAYER_MARKS = 4;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t LAYER_CARET = 7;
constexpr uint32_t LAYER_SELECTION = 8;
constexpr uint32_t LAYER_INDICATOR = 9;
// The input-method indicator: its room in line heights, its least side in pixels.
constexpr float    INDICATOR_LINES = 1.2f;
constexpr float    INDICATOR_MIN = 16.0f;
constexpr float    UNBOUNDED = 1e6f;

bool IsWhite(wchar_t c);
bool IsHighSurrogate(wchar_t c);
bool IsLowSurrogate(wchar_t c);
// The unit the style keeps in place of c between previous and next (0 at either end), or 0.
wchar_t FilterChar(uint32_t style, wchar_t c, wchar_t previous, wchar_t next);
inline bool HasLayer(const FrContentRecord & record, uint32_t layer) {
    return (record.layers & (1u << layer)) != 0;
}
// The width of the first `count` units of a text on one line.
float UnitsWidth(FrameId frame, const wchar_t text[], uint32_t count);

// What a draw shows selected, where the view must reach (a and b) and whether the caret shows.
struct CMarked {
    uint32_t selStart, selEnd, refA, refB;
    bool     caret;
};

class CCtlEdit {
public:
    CCtlEdit(FrameId frame, uint32_t style);
    virtual ~CCtlEdit();
    CCtlEdit(const CCtlEdit &) = delete;
    CCtlEdit & operator=(const CCtlEdit &) = delete;

    virtual bool PositionCaretAt(Vec2 point);
    virtual void SetText(const wchar_t text[]);
    virtual void DrawContent(const FrContentRecord & record);
    virtual void OnCreated();
    virtual void OnKeyAction(const FrKeyRecord & key);
    virtual void OnMouseDown(const FrMouseRecord & mouse);
    virtual void OnMouseWheel(const FrMouseRecord &) {}
    virtual void OnChildNotify(const FrNotify &) {}

    // Text model (CtlEditText.cpp).
    uint32_t Length() const { return uint32_t(m_text.size() - 1); }
    const wchar_t * Text() const { return m_text.data(); }
    uint32_t Room() const;
    // Full: every unit filtered again, lone surrogates and U+FFFE and U+FFFF dropped; else only
    // the styles whose filter depends on neighbours filter again. Then the length limit.
    void     Normalise(bool full);
    bool     DeleteSelection();
    void     Insert(const wchar_t units[], size_t count);
    uint32_t WordStartBefore(uint32_t i) const;
    uint32_t WordStartAfter(uint32_t i) const;
    void     ClearText();

    // Editing (CtlEditKeys.cpp).
    void Type(wchar_t unit);
    bool Copy();
    bool Cut();
    bool Paste();

    // Drawing and horizontal scrolling (CtlEditDraw.cpp).
    bool DrawBackground(const FrBackgroundRecord & record);
    void PlaceImeWindows();
    CMarked Marked(uint32_t shownLength) const;
    // Each character-mark run and each composition clause as (kind, start, end, inset).
    void ForEachMarkRun(const std::function<void(uint32_t, uint32_t, uint32_t, float)> & span) const;

    // The input method (CtlEditIme.cpp): the edit talks to it only while it is the program's
    // input-method edit with CTL_EDIT_IME.
    bool ImeHost() const;
    void ImeAttach();
    void ImeRelease(bool focusLost);
    // Asks the input method to end a running composition.
    void EndComposition();
    void ImeSelection();
    void ImeMessage(uint32_t message, uintptr_t data);
    void Compose(const FrImeCompositionRecord & record);
    void SendTextRect();

    // The rest (CtlEdit.cpp).
    void Command(uint32_t message, uintptr_t data, uintptr_t result);
    void Focus(bool gained);
    void SetHint(const uint16_t encoded[]);
    void HintDecoded(uint32_t key, const wchar_t text[]);
    void HintDisplayChanged();
    bool HintShown() const;
    void DisplayString(CUnits * out) const;
    void Measure(const FrMeasureRecord & record) const;
    void Layout(const FrLayoutRecord & record);
    void OnMouseMove(const FrMouseRecord & mouse);
    void ShowCapsWarning(bool show);
    void Redraw();
    void HoldSecretInput(bool on);

    FrameId  m_frame;
    uint32_t m_style;
    uint32_t m_caret = 0;
    uint32_t m_anchor = 0;
    bool     m_composing = false;
    bool     m_imeOpen = false;
    float    m_scrollX = 0;
    uint32_t m_maxLength = MAX_LENGTH_DEFAULT;
    bool     m_readOnly = false;
    bool     m_secretHeld = false;  // this password field has turned secret input on
    // Ends with a 0 unit; its count includes it.
    CUnits   m_text{0};
    // The encoded hint, its terminator, then once decoded the decoded text.
    CUnits   m_hint;
    int32_t  m_hintDecodedStart = -1;
    std::vector<uint32_t> m_marks;
    Vec2     m_press{};

    // Input method: its state words, the composition's clauses and where its windows go.
    struct CClause {
        uint32_t start, end, attribute;
    };
    uint32_t m_imeState = 0;
    uint32_t m_imeIndicator = 0;
    bool     m_cursorAsSelection = false;
    std::vector<CClause> m_clauses;
    float    m_caretX = 0;
    float    m_caretLineY = 0;
    float    m_textWidth = 0;
    // Something the drawing depends on changed since the last draw.
    bool     m_dirty = true;
};

// A run of character indexes; a window runs from the first index of its first line to the last
// index the caret may take on its last line.
struct CSpan {
    uint32_t start = 0, end = 0;
    bool Holds(uint32_t i) const { return start <= i && i <= end; }
};

// Several lines, wrapped in the text area, with a vertical scroll bar (child 0) and line
// navigation. Every draw lays the whole text out once and derives the windows the keys, the
// wheel and the scroll bar then only copy.
class CCtlEditMultiLine : public CCtlEdit {
public:
    using CCtlEdit::CCtlEdit;

    bool PositionCaretAt(Vec2 point) override;
    void SetText(const wchar_t text[]) override;
    void DrawContent(const FrContentRecord & record) override;
    void OnCreated() override;
    void OnKeyAction(const FrKeyRecord & key) override;
    void OnMouseWheel(const FrMouseRecord & mouse) override;
    void OnChildNotify(const FrNotify & notify) override;

private:
    // One laid-out line: its first index, the last index the caret may take on it.
    struct CLine {
        uint32_t start, end;
    };

    // Lays the text out in a content size and derives the windows.
    void     Pass(Vec2 content);
    // The pass again when something changed since the last one.
    void     Fresh();
    void     LayLines();
    CSpan    Window(uint32_t first) const;
    uint32_t LineOf(uint32_t index) const;
    float    XInLine(uint32_t line, uint32_t index) const;
    uint32_t HitLine(uint32_t line, float x) const;
    // A window that shows a line, moved as little as it can from the visible one.
    CSpan    CaretWindow(uint32_t line) const;
    // The visible window follows a caret that left it: to `near` when that holds it.
    void     Follow(const CSpan & near);
    float    LineTop(uint32_t line) const;

    CSpan   m_visible, m_lineUp, m_lineDown, m_pageUp, m_pageDown, m_caretWindow, m_caretLine, m_previousLine,
            m_nextLine;
    int32_t m_requestedFirstLine = -1;
    float   m_desiredX = 0;
    bool    m_rememberCaretX = false;
    FrRect  m_textRect{};

    // Of the last pass: the display string, its lines, the first visible line and how many fit,
    // the caret's line and its x within it, the line height and the step between lines.
    CUnits             m_shown;
    std::vector<CLine> m_lines;
    uint32_t           m_first = 0, m_fit = 1, m_caretLineIndex = 0;
    float              m_caretXInLine = 0, m_lineHeight = 0, m_step = 0;
};

// The edit that holds the input method (one for the program), 0 for none.
FrameId & ImeEdit();

} // namespace ICtlEdit
