// The edit control driven by raised key and character events and by its commands: typing, the
// character filter by style, keys, selection, maximum length, focus, the hint, the Caps Lock
// warning and the notifications its parent hears. Cases that touch the clipboard run in
// CtlEditClipboardTest.cpp.
#include "Engine/Controls/CtlEditSupport.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtRec.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

constexpr uint32_t NAME = 0x92E000;
constexpr uint32_t DIGITS = CTL_EDIT_DIGITS;
constexpr uint32_t SINGLE = CTL_EDIT_SINGLE_SPACES | CTL_EDIT_LETTERS;

TEST_F(CtlEditTest, EditingTable) {
    const CtlEditCase cases[] = {
        {"maxLength 16: 15 characters fit, the 16th is ignored", 0,
         {"max 16", "type abcdefghijklmnop"}, L"abcdefghijklmno", 15, 15, "6*15"},
        {"maxLength 16: a typed character replaces 3 selected ones", 0,
         {"max 16", "type abcdefghijklmno", "sel 5 2", "type Z"}, L"abZfghijklmno", 3, 3, "6*16"},
        {"single spaces: a space at 0 and a second space are ignored", SINGLE,
         {"type  a  b"}, L"a b", 3, 3, "6*3"},
        {"digits alone: letters and spaces ignored", DIGITS, {"type 1a 2b3"}, L"123", 3, 3, "6*3"},
        {"Backspace at 0 changes nothing and still notifies", 0,
         {"type ab", "key 24", "key 18"}, L"ab", 0, 0, "6*3"},
        {"Backspace and Delete around the caret", 0,
         {"type abcd", "key 29", "key 29", "key 18", "key 19"}, L"ad", 1, 1, "6*6"},
        {"Alt+Left does nothing", 0, {"type abc", "key 29 1"}, L"abc", 3, 3, "6*3"},
        {"Ctrl+A selects all; Shift+Home and End select", 0,
         {"type abc def", "key 65 2", "note", "key 24", "key 23 4", "note", "key 29", "note"},
         L"abc def", 0, 0, "6*7 7:0 7:0 0:0"},
        {"word moves with Ctrl", 0,
         {"type ab cd  ef", "key 29 2", "note", "key 29 2", "note", "key 30 2", "note", "key 29 2", "key 29 2",
          "note", "key 30 2", "note"},
         L"ab cd  ef", 3, 3, "6*9 7:7 3:3 7:7 0:0 3:3"},
        {"Left and Right end a selection at its ends", 0,
         {"type abcdef", "sel 4 1", "key 29", "note", "sel 4 1", "key 30", "note", "sel 4 1", "key 30 4", "note"},
         L"abcdef", 5, 1, "6*6 1:1 4:4 5:1"},
        {"Enter, keypad Enter, Escape and Tab notify", 0,
         {"key 20", "key 105", "key 9", "key 22"}, L"", 0, 0, "9*2 10 11"},
        {"read-only: typing and editing keys are ignored", 0,
         {"type ab", "readonly 1", "type c", "key 18", "key 19", "key 65 2"}, L"ab", 2, 0, "6*2"},
        {"SetText beyond maxLength keeps maxLength - 1 with the caret at the end", 0,
         {"max 6", "set abcdefghij"}, L"abcde", 5, 5, ""},
        {"SetText goes through the filter", NAME, {"set   jOHN   sMITH "}, L"John Smith ", 11, 11, ""},
        {"SetText drops lone surrogates and U+FFFF, keeps a pair whole at the limit", 0,
         {"max 4", "set a\\uD800b\\uFFFF\\uD83D\\uDE00"}, L"ab", 2, 2, ""},
        {"74 cuts a longer text without notifying", 0, {"type abcdef", "max 3"}, L"ab", 2, 2, "6*6"},
        {"typing capitalises by the character before the caret", NAME,
         {"type jOHN sMITH", "key 24", "type x"}, L"Xjohn Smith", 1, 1, "6*11"},
    };
    for (const CtlEditCase & c : cases)
        RunEditCase(c);
}

// The filter's steps by style: what typing each character of the input keeps.
TEST_F(CtlEditTest, FilterTable) {
    struct Case {
        uint32_t     style;
        std::wstring typed;
        std::wstring kept;
    };
    const Case cases[] = {
        {0, L"a\tb\x7f" L"c", L"a b c"},                            // control units become spaces
        {CTL_EDIT_LOWER, L"AbC\u00c9", L"abc\u00c9"},              // only ASCII letters change case
        {CTL_EDIT_UPPER, L"aBc\u00e9", L"ABC\u00e9"},
        {CTL_EDIT_CAPITALISE, L"hELLO wORLD", L"Hello World"},
        {CTL_EDIT_NO_NEWLINES, L"a\nb", L"a b"},                   // a line feed is a control unit first
        {CTL_EDIT_NO_NEWLINES | CTL_EDIT_MULTILINE, L"a\nb", L"ab"},
        {CTL_EDIT_MULTILINE, L"a\nb", L"a\nb"},
        {CTL_EDIT_NO_SPACES, L"a b\tc", L"abc"},
        {SINGLE, L"  ab  cd ", L"ab cd "},
        {SINGLE, L"a\tb", L"a b"},                                 // white space becomes a plain space
        {CTL_EDIT_LETTERS, L"a1 \u00e9\u4e2d!", L"a\u00e9\u4e2d"},
        {CTL_EDIT_DIGITS, L"a1 2!3", L"123"},
        {CTL_EDIT_LETTERS | CTL_EDIT_DIGITS, L"a1 b2-", L"a1b2"},
        {CTL_EDIT_DIGITS | CTL_EDIT_SINGLE_SPACES, L" 1  2 ", L"1 2 "},
        {NAME, L"  jOHN   sMITH ", L"John Smith "},
        {CTL_EDIT_PASSWORD, L"Ab 1!", L"Ab 1!"},
        {CTL_EDIT_NO_SPACES | CTL_EDIT_UPPER, L"a b", L"AB"},
    };
    for (const Case & c : cases) {
        BuildEdit(c.style);
        TypeUnits(c.typed);
        EXPECT_EQ(HeldText(), c.kept) << std::hex << c.style << " typing " << Escaped(c.typed);
    }
}

TEST_F(CtlEditTest, LengthAndTextOfSingleSpaces) {
    BuildEdit(NAME);
    CtlEditSetText(Edit(), L"  jOHN   sMITH ");
    EXPECT_EQ(HeldText(), L"John Smith ");
    EXPECT_EQ(CtlEditGetLength(Edit()), 10u);
    wchar_t buffer[32];
    CtlEditGetText(Edit(), 32, buffer);
    EXPECT_EQ(std::wstring(buffer), L"John Smith");
    // A short buffer: n - 1 units, then a trailing white space is cut as well.
    CtlEditGetText(Edit(), 6, buffer);
    EXPECT_EQ(std::wstring(buffer), L"John");
    BuildEdit(0);
    CtlEditSetText(Edit(), L"ab ");
    EXPECT_EQ(CtlEditGetLength(Edit()), 3u);
}

TEST_F(CtlEditTest, FocusSelectsAllUnlessKeepSelection) {
    for (const uint32_t style : {0u, CTL_EDIT_KEEP_SELECTION}) {
        BuildEdit(style);
        CtlEditSetText(Edit(), L"hello");
        CtlEditSetSelection(Edit(), 2, 1);
        Notes().clear();
        FrSetFocus(0);
        EXPECT_EQ(Selection(), style ? "2:1" : "2:2") << style;
        FrSetFocus(Edit());
        EXPECT_EQ(Selection(), style ? "2:1" : "5:0") << style;
        EXPECT_EQ(NotesText(), "8 7");
    }
    // A read-only edit keeps its selection on focus too.
    BuildEdit(0);
    CtlEditSetText(Edit(), L"hello");
    FrSendMessage(Edit(), CTL_EDIT_MSG_SET_READ_ONLY, 1, 0);
    FrSetFocus(0);
    FrSetFocus(Edit());
    EXPECT_EQ(Selection(), "5:5");
    EXPECT_EQ(CtlEditGetStateWord(Edit()), 1u);
}

// A recording made while a password edit has the focus holds as many keys and characters as were
// typed, none of them told; what is typed outside it, and keys with Ctrl, are kept. Played back
// into a password edit, the record types a password of the same length.
TEST_F(CtlEditTest, KeysTypedIntoAPasswordAreRecordedBlanked) {
    struct CSink : CEvtRecSink {
        void Attach(EvtContext *) override {}
        void Write(uint32_t size, const void * data) override {
            bytes.insert(bytes.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
        }
        std::vector<uint8_t> bytes;
    };
    auto * sink = new CSink;
    m_context->stream.reset(sink);
    m_context->streamWriter = std::make_unique<CEvtRecWriter>(1u << 20);
    const auto Typed = [this](uint32_t key, wchar_t unit, uint32_t modifiers) {
        RaiseWords(EVT_KEY_DOWN, key, 0, modifiers);
        RaiseWords(EVT_CHAR, uint32_t(unit), 0, modifiers);
        RaiseWords(EVT_KEY_UP, key, 0, modifiers);
    };
    BuildEdit(CTL_EDIT_PASSWORD);
    Typed(OS_KEY_OTHER, L'A', EVT_MOD_SHIFT);
    Typed(OS_KEY_OTHER, L'1', 0);
    Typed(OS_KEY_OTHER, L' ', 0);
    RaiseWords(EVT_KEY_DOWN, 0x12, 0, 0);  // Backspace
    RaiseWords(EVT_KEY_UP, 0x12, 0, 0);
    EXPECT_EQ(HeldText(), L"A1");
    // The keys of letters, digits and the space bar are no less telling than their characters.
    for (const uint32_t key : {0x41u, 0x31u, uint32_t(OS_KEY_SPACE)}) {
        RaiseWords(EVT_KEY_DOWN, key, 0, 0);
        RaiseWords(EVT_KEY_UP, key, 0, 0);
    }
    Typed(0x41, L'\x01', EVT_MOD_CTRL);  // Ctrl+A
    FrSetFocus(0);
    Typed(0x42, L'b', 0);
    m_context->streamWriter->Stream(sink);
    const std::vector<uint8_t> bytes = sink->bytes;
    m_context->streamWriter.reset();
    m_context->stream.reset();

    std::vector<std::pair<uint32_t, uint32_t>> keys;  // type, key code or unit
    std::vector<EvtRecord> typed;
    const uint8_t * cursor = bytes.data();
    uint32_t build = 0;
    ASSERT_TRUE(EvtRecCheckHeader(&cursor, bytes.data() + bytes.size(), &build));
    EvtRecord record;
    while (EvtRecRead(&cursor, bytes.data() + bytes.size(), &record) == EvtRecResult::RECORD) {
        if (record.type != EVT_KEY_DOWN && record.type != EVT_CHAR && record.type != EVT_KEY_UP)
            continue;
        uint32_t first = 0;
        std::memcpy(&first, record.payload, sizeof first);
        keys.emplace_back(record.type, first);
        typed.push_back(record);
    }
    constexpr uint32_t D = EVT_KEY_DOWN, C = EVT_CHAR, U = EVT_KEY_UP, O = OS_KEY_OTHER;
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {D, O},    {C, '*'},  {U, O},    {D, O},    {C, '*'}, {U, O},    {D, O},    {C, '*'}, {U, O},
        {D, 0x12}, {U, 0x12}, {D, O},    {U, O},    {D, O},   {U, O},    {D, O},    {U, O},
        {D, 0x41}, {C, 1},    {U, 0x41}, {D, 0x42}, {C, 'b'}, {U, 0x42}};
    EXPECT_EQ(keys, expected);

    // Played back into a password edit: as long as what was typed.
    BuildEdit(CTL_EDIT_PASSWORD);
    for (size_t i = 0; i < 11; ++i)
        IEvt::Raise(m_context, typed[i].type, typed[i].size, typed[i].payload, true, false);
    EXPECT_EQ(HeldText(), L"**");
}

TEST_F(CtlEditTest, HintIsShownWhileEmpty) {
    BuildEdit(CTL_EDIT_PASSWORD);
    FrSendCmd76Hint(HINT_TEXT);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return Shown() == L"#3000"; })) << Escaped(Shown());
    TypeUnits(L"ab");
    EXPECT_EQ(Shown(), L"**");
    CtlEditSetText(Edit(), L"");
    EXPECT_EQ(Shown(), L"#3000");
    // A display change decodes it again.
    FrSetDisplayMode(0, 2);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return Shown() == L"#3000"; }));
    FrSendMessage(Edit(), CTL_EDIT_MSG_SET_HINT, 0, 0);
    EXPECT_EQ(Shown(), L"");
}

// The warning's fade and placement are checked on the screen (tools/ctl_screen_check.py).
TEST_F(CtlEditTest, CapsLockWarningOfPasswordEdits) {
    for (const uint32_t style : {uint32_t(CTL_EDIT_PASSWORD), 0u}) {
        BuildEdit(style, true);
        SetCapsLock(true);
        Key(5, 0);
        const FrameId warning = FrGetChild(Edit(), CTL_EDIT_CHILD_CAPS_WARNING);
        EXPECT_EQ(warning != 0, style != 0) << style;
        if (!warning)
            continue;
        EXPECT_TRUE(FrTestStyle(warning, FR_STYLE_POPUP));
        // Pressed again it stays the one warning.
        Key(5, 0);
        EXPECT_EQ(FrGetChild(Edit(), CTL_EDIT_CHILD_CAPS_WARNING), warning);
        // Without an answer to the query there is none.
        BuildEdit(style);
        Key(5, 0);
        EXPECT_EQ(FrGetChild(Edit(), CTL_EDIT_CHILD_CAPS_WARNING), 0u);
        // Focus follows the toggle state.
        BuildEdit(style, true);
        FrSetFocus(0);
        FrSetFocus(Edit());
        EXPECT_NE(FrGetChild(Edit(), CTL_EDIT_CHILD_CAPS_WARNING), 0u);
    }
    SetCapsLock(false);
}

TEST_F(CtlEditTest, StyleCombinationsAndMisuseAssert) {
    for (const uint32_t style : {CTL_EDIT_IME | CTL_EDIT_PASSWORD, uint32_t(CTL_EDIT_SINGLE_SPACES),
                                 CTL_EDIT_SINGLE_SPACES | CTL_EDIT_LETTERS | CTL_EDIT_NO_SPACES}) {
        uint32_t created = style;
        FrPrecreate precreate{0, &created, 0, nullptr, 0, 0};
        const FrameMsg msg{0, FR_MSG_PRECREATE, nullptr, style, 0, 0};
        SCOPED_TRACE(style);
        EXPECT_ASSERTS(CtlEditProc(&msg, reinterpret_cast<uintptr_t>(&precreate), 0));
    }
    BuildEdit(0);
    CtlEditSetText(Edit(), L"abc");
    EXPECT_ASSERTS(CtlEditSetSelection(Edit(), 4, 0));
    EXPECT_ASSERTS(FrSendMessage(Edit(), CTL_EDIT_MSG_SET_MAX_LENGTH, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(Edit(), CTL_EDIT_MSG_SET_TEXT, 0, 0));
    EXPECT_ASSERTS(CtlEditGetText(Edit(), 4, nullptr));
    EXPECT_EQ(HeldText(), L"abc");
}

} // namespace
