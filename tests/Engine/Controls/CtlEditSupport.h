// Edit control tests: one edit under a parent that notes its notifications, typed through raised
// key and character events, keys through raised key events, and the edit's state read back.
#pragma once
#include "CtlTestSupport.h"
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Text/Text.h"

#include <optional>
#include <string>
#include <vector>

// A sequence of steps on an edit of a style and what it leaves: the text held (the trailing
// space a single-spaced edit does not report included), caret, anchor and the notes.
struct CtlEditCase {
    const char *             name;
    uint32_t                 style;
    std::vector<std::string> steps;
    std::wstring             text;
    uint32_t                 caret, anchor;
    // Codes in order, a run of one code as "CODE*N", "C:A" the selection at a "note" step.
    std::string              notes;
};

class CtlEditTest : public CCtlKeyTest {
protected:
    static constexpr TextId HINT_TEXT = 3000;

    void SetUp() override;
    void TearDown() override;
    // A new edit of the style, focused, with the notes cleared; with `skin` a procedure above it
    // answers the Caps Lock warning's query with an encoded text.
    void BuildEdit(uint32_t style, bool skin = false);
    FrameId Edit() const { return m_edit; }
    ICtlEdit::CCtlEdit & State() const;

    // Each unit as the key's down, its character and the key's up.
    void TypeUnits(const std::wstring & units);
    void Key(uint32_t key, uint32_t modifiers);
    // Steps: "type TEXT" (\uXXXX escapes), "key K [MODS]", "sel C A", "max N", "set TEXT",
    // "readonly 0|1", "note" (the selection as a note), "paste TEXT" (the clipboard, then Ctrl+V),
    // "put TEXT" (the clipboard only),
    // "copy" and "cut" (Ctrl+C and X), "clip" (the clipboard's text as a note).
    void Run(const std::string & step) override;
    void RunEditCase(const CtlEditCase & c);

    std::wstring HeldText() const;
    std::wstring Shown() const;
    std::string  Selection() const;
    static std::vector<std::string> & Notes();
    // The notes with runs folded as in CtlEditCase.
    static std::string NotesText();
    static std::string Escaped(const std::wstring & text);
    static std::wstring Unescaped(const std::string & text);
    void FrSendCmd76Hint(TextId text);
    static void SetCapsLock(bool on);

    // The clipboard's text through the system's calls, and text put there the same way.
    static std::wstring ClipboardText();
    static bool PutOnClipboard(const std::wstring & text);

    // Made once the test's context is current.
    std::optional<CCtlTextStrings> m_strings;
    FrameId         m_parent = 0;
    FrameId         m_edit = 0;
};
