// The edit's copy, cut and paste through the system clipboard (a display is needed; the test
// "Engine_Controls_clipboard" runs these with OV_TEST_CLIPBOARD set), and seeded pastes and texts
// set over every style that must leave a text the style and the length allow.
#include "Engine/Controls/CtlEditSupport.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Base/rtl/CharClass.h"
#include "Support/TestSeed.h"

#include <cstdlib>
#include <random>

namespace {

// The first case below shows the effect of this style: leading spaces go, runs of spaces become
// one and each word is capitalised.
constexpr uint32_t NAME = 0x92E000;

bool ClipboardRuns() {
    // The variable only has to exist; its value is not looked at.
    return std::getenv("OV_TEST_CLIPBOARD") != nullptr;
}

class CtlEditClipboardTest : public CtlEditTest {
protected:
    void SetUp() override {
        // The base is set up even for a skipped test, because googletest still calls TearDown
        // after a skip in SetUp.
        CtlEditTest::SetUp();
        if (!ClipboardRuns())
            GTEST_SKIP() << "the clipboard runs in Engine_Controls_clipboard";
    }
};

TEST_F(CtlEditClipboardTest, EdgeCases) {
    // The last field lists the reports and clipboard reads in order. "6*3" after typing "ab" and
    // pasting is one report per typed unit and one for the paste, however long. The maximum counts
    // the terminator: "max 6" holds 5 units. With "max 5", "abc" leaves room for one more unit,
    // and a pair needs two, so it is left out whole.
    const CtlEditCase cases[] = {
        {"a name edit normalises what is pasted", NAME, {"paste   jOHN   sMITH "}, L"John Smith ", 11, 11, "6"},
        {"a paste longer than the room is cut at the room", 0,
         {"max 6", "type ab", "paste cdefgh"}, L"abcde", 5, 5, "6*3"},
        {"a paste is cut before a surrogate pair it cannot hold whole", 0,
         {"max 5", "type ab", "paste c\\uD83D\\uDE00"}, L"abc", 3, 3, "6*3"},
        {"a pasted pair, CJK, a lone surrogate and U+FFFF", 0,
         {"paste \\u4E2D\\uD83D\\uDE00x\\uDC00\\uFFFFy"}, L"\u4e2d\U0001F600xy", 5, 5, "6"},
        {"a paste replaces the selection", 0, {"type abcd", "sel 3 1", "paste XY"}, L"aXYd", 3, 3, "6*5"},
        {"no paste with CTL_EDIT_NO_PASTE, nor when read-only", CTL_EDIT_NO_PASTE,
         {"paste abc", "readonly 1", "paste abc"}, L"", 0, 0, ""},
        {"Ctrl+C in a password edit copies nothing; Ctrl+X neither copies nor deletes", CTL_EDIT_PASSWORD,
         {"type secret", "put before", "key 65 2", "copy", "clip", "cut", "clip"},
         L"secret", 6, 0, "6*6 clip before clip before"},
        {"copy and cut of a selection", 0,
         {"type hello world", "sel 5 0", "copy", "clip", "sel 11 6", "cut", "clip"},
         L"hello ", 6, 6, "6*11 clip hello 6 clip world"},
        {"copy of an empty selection copies nothing", 0, {"paste old", "copy", "clip"}, L"old", 3, 3, "6 clip "},
    };
    for (const CtlEditCase & c : cases)
        RunEditCase(c);
}

TEST_F(CtlEditClipboardTest, HintIsCopiedFromAnEmptyEdit) {
    BuildEdit(0);
    FrSendCmd76Hint(HINT_TEXT);
    // The hint appears only after some ticks; copying earlier could not find its text.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return Shown() == L"#3000"; }));
    // Known text goes on the clipboard first, so finding the hint there proves that this Ctrl+C
    // put it there.
    ASSERT_TRUE(PutOnClipboard(L"before"));
    Key('C', 2);
    EXPECT_EQ(ClipboardText(), L"#3000");
}

// Between two edits and against text put there by the system's calls.
TEST_F(CtlEditClipboardTest, RoundTrips) {
    const std::wstring texts[] = {L"Plain ASCII 123", L"\u4e2d\u6587\u5b57\u7b26", L"pair \U0001F600 end"};
    for (const std::wstring & text : texts) {
        SCOPED_TRACE(Escaped(text));
        BuildEdit(0);
        CtlEditSetText(Edit(), text.c_str());
        // Modifier 2 is Ctrl: select all, then copy. Without the selection nothing would be
        // copied.
        Key('A', 2);
        Key('C', 2);
        EXPECT_EQ(ClipboardText(), text);
        const FrameId first = Edit();
        // A new, empty edit takes the paste, so its text can have come only from the clipboard.
        BuildEdit(0);
        Key('V', 2);
        EXPECT_EQ(HeldText(), text);
        (void)first;
        // Cut empties the edit and leaves the text for the system.
        Key('A', 2);
        Key('X', 2);
        EXPECT_EQ(HeldText(), L"");
        EXPECT_EQ(ClipboardText(), text);
        // Text the system put there.
        ASSERT_TRUE(PutOnClipboard(L"[" + text + L"]"));
        Key('V', 2);
        EXPECT_EQ(HeldText(), L"[" + text + L"]");
    }
}

// What a style allows, checked apart from the filter's own code.
bool Allowed(uint32_t style, const std::wstring & text) {
    const auto white = [](wchar_t c) { return (c >= 9 && c <= 13) || c == 32; };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // These two values are not characters in Unicode and are refused in every style.
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate needs a low one right after it, and the next check asks the reverse.
        // Together they refuse lone halves and accept whole pairs.
        if (c >= 0xD800 && c <= 0xDBFF && !(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF))
            return false;
        if (c >= 0xDC00 && c <= 0xDFFF && !(i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF))
            return false;
        // Of the control characters only the line feed may stay, and only in a multi-line edit; a
        // later check takes it away again under CTL_EDIT_NO_NEWLINES.
        if ((c < 0x20 && !(c == 10 && (style & CTL_EDIT_MULTILINE))) || c == 0x7F)
            return false;
        if (c == 10 && (style & CTL_EDIT_NO_NEWLINES))
            return false;
        if ((style & CTL_EDIT_NO_SPACES) && white(c))
            return false;
        // White space must be a plain space that is neither the first unit nor right after other
        // white space. One at the end is allowed, as in "John Smith ".
        if ((style & CTL_EDIT_SINGLE_SPACES) && white(c) && (c != 32 || i == 0 || white(text[i - 1])))
            return false;
        // Letters and digits add up: with both bits set a unit needs to pass just one of them.
        // Single spaces are let through beside them, or no second word could be held.
        const bool rules = style & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS);
        const bool spaceOk = (style & CTL_EDIT_SINGLE_SPACES) && c == 32;
        if (rules && !spaceOk && !((style & CTL_EDIT_LETTERS) && CharIsLetter(c)) &&
            !((style & CTL_EDIT_DIGITS) && c >= L'0' && c <= L'9'))
            return false;
        // CTL_EDIT_CAPITALISE is the mask for the letter case as well as one of the three values
        // it is compared with.
        const uint32_t letterCase = style & CTL_EDIT_CAPITALISE;
        if (letterCase == CTL_EDIT_LOWER && c >= L'A' && c <= L'Z')
            return false;
        if (letterCase == CTL_EDIT_UPPER && c >= L'a' && c <= L'z')
            return false;
        if (letterCase == CTL_EDIT_CAPITALISE && ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) {
            // A letter must be upper case exactly when it starts a word. "JOhn" fails at the O,
            // which is upper case but not first. Only A to Z and a to z are judged.
            const bool first = i == 0 || white(text[i - 1]);
            if (first != (c >= L'A' && c <= L'Z'))
                return false;
        }
    }
    return true;
}

std::wstring RandomText(std::mt19937 & random) {
    // The pool has no zero, so passing the text as a C string does not shorten it.
    static const wchar_t POOL[] = {L'a', L'Z', L'q', L'M', L'0', L'7', L' ', L' ', L'\t', L'\n', L'\r', 1, 0x1F, 0x7F,
                                   0xE9, 0xC0, 0x4E2D, 0x3042, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF, L'-',
                                   L'!', 0x3000, 0x00A0};
    const size_t lengths[] = {0, 1, 2, 3, 8, 40, 300};
    std::wstring text(lengths[random() % std::size(lengths)], L' ');
    for (wchar_t & c : text) {
        const uint32_t pick = random() % 10;
        // A real pair now and then; the pool holds lone halves.
        c = pick == 0 ? wchar_t(0xD83D) : POOL[random() % std::size(POOL)];
    }
    // Each 0xD83D gets its low half from the unit after it, which is overwritten. One in the last
    // place has no unit after it and stays a lone half.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == 0xD83D)
            text[i + 1] = 0xDE00;
    }
    return text;
}

TEST_F(CtlEditClipboardTest, SeededPastesAndTextsKeepStyleAndLength) {
    const uint32_t seed = TestSeed("CtlEdit mutation");
    std::mt19937 random(seed);
    const uint32_t bits[] = {CTL_EDIT_LETTERS, CTL_EDIT_LOWER, CTL_EDIT_UPPER, CTL_EDIT_NO_PASTE, CTL_EDIT_IME,
                             CTL_EDIT_MULTILINE, CTL_EDIT_SINGLE_SPACES, CTL_EDIT_NO_NEWLINES, CTL_EDIT_NO_SPACES,
                             CTL_EDIT_DIGITS, CTL_EDIT_PASSWORD, CTL_EDIT_KEEP_SELECTION};
    const uint32_t maxLengths[] = {1, 2, 3, 8, 0xFFFF};
    uint32_t rounds = 0;
    // Only the inner loop advances rounds, by 30 for each edit, so 3000 rounds make 100 edits of
    // random style.
    for (int edit = 0; rounds < 3000; ++edit) {
        uint32_t style = 0;
        for (const uint32_t bit : bits)
            style |= (random() % 3 == 0) ? bit : 0;
        // The combinations the edit refuses.
        if ((style & CTL_EDIT_IME) && (style & CTL_EDIT_PASSWORD))
            style &= ~CTL_EDIT_IME;
        // Single spaces need a letter or digit rule beside them, so letters are added when neither
        // is set.
        if ((style & CTL_EDIT_SINGLE_SPACES) && !(style & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS)))
            style |= CTL_EDIT_LETTERS;
        if ((style & CTL_EDIT_SINGLE_SPACES) && (style & CTL_EDIT_NO_SPACES))
            style &= ~CTL_EDIT_NO_SPACES;
        BuildEdit(style);
        // A maximum of 1 leaves room for the terminator alone, so such an edit must stay empty.
        const uint32_t maxLength = maxLengths[random() % std::size(maxLengths)];
        FrSendMessage(Edit(), CTL_EDIT_MSG_SET_MAX_LENGTH, maxLength, 0);
        for (int step = 0; step < 30; ++step, ++rounds) {
            const std::wstring text = RandomText(random);
            if (random() % 2) {
                CtlEditSetText(Edit(), text.c_str());
            } else {
                const uint32_t length = uint32_t(HeldText().size());
                // Both ends are drawn from 0 to the length inclusive and in either order, so
                // pastes also hit empty and backward selections and the end of the text.
                CtlEditSetSelection(Edit(), uint32_t(random() % (length + 1)), uint32_t(random() % (length + 1)));
                ASSERT_TRUE(PutOnClipboard(text));
                Key('V', 2);
            }
            const std::wstring held = HeldText();
            // Strictly less, because the maximum includes the terminator. The check also holds
            // after a refused paste, which leaves the earlier text, already checked.
            ASSERT_LT(held.size(), maxLength) << "seed " << seed << " style " << std::hex << style;
            ASSERT_TRUE(Allowed(style, held)) << "seed " << seed << " style " << std::hex << style << " holds "
                                              << Escaped(held) << " after " << Escaped(text);
            const uint32_t caret = State().m_caret, anchor = State().m_anchor;
            // A text cut or filtered to fewer units must not leave the caret or the anchor beyond
            // its end.
            ASSERT_LE(caret, held.size());
            ASSERT_LE(anchor, held.size());
        }
    }
}

} // namespace
