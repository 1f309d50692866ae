// The IMM32 mode's blocks, built from a fake imm32 function table.
#include "ImeTestSupport.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32InputIme.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using IIme::ImeInfo;
using IIme::InputContext;

namespace {

// What the fake IME holds.
struct FakeIme {
    // A raw CANDIDATELIST block. Left empty, GetCandidateList returns 0, as for an IME without a
    // list.
    std::vector<uint8_t> candidates;
    std::u16string composition;
    std::u16string result;
    // Clause boundaries as offsets into the composition, so n clauses take n + 1 entries; the
    // attributes below have one byte per character.
    std::vector<DWORD> clauses;
    std::vector<uint8_t> attributes;
    LONG cursor = 0;
    BOOL open = TRUE;
    DWORD conversion = IME_CMODE_NATIVE;
    std::vector<uint8_t> privateArea;
    InputContext context{};
    // Action, index and value of the latest NotifyIME call; a further call overwrites them.
    DWORD notified[3] = {};
};
// Global because the table's functions get nothing but a context handle, which they ignore. SetUp
// replaces it for each test.
FakeIme g_ime;
// Not a real handle: it just has to be non-null, and the real IMM32 functions must not be given
// it.
const HIMC FAKE_CONTEXT = reinterpret_cast<HIMC>(uintptr_t(0x1234));

// Follows the two-step protocol of the IMM32 calls: size 0 asks for the length in bytes, any other
// size copies at most that much and returns the bytes copied. A composition of 4 units answers 8
// to the first call.
LONG Bytes(void * buffer, DWORD size, const void * data, size_t bytes) {
    if (!size)
        return LONG(bytes);
    const size_t copied = std::min<size_t>(size, bytes);
    std::memcpy(buffer, data, copied);
    return LONG(copied);
}

HIMC WINAPI GetContext(HWND) {
    return FAKE_CONTEXT;
}
BOOL WINAPI ReleaseContext(HWND, HIMC) {
    return TRUE;
}
LONG WINAPI GetCompositionString(HIMC, DWORD index, void * buffer, DWORD size) {
    switch (index) {
    case GCS_COMPSTR:
        return Bytes(buffer, size, g_ime.composition.data(), g_ime.composition.size() * 2);
    case GCS_RESULTSTR:
        return Bytes(buffer, size, g_ime.result.data(), g_ime.result.size() * 2);
    case GCS_CURSORPOS:
        // The cursor is the return value itself and does not go through the buffer, as with the
        // real function.
        return g_ime.cursor;
    case GCS_COMPCLAUSE:
        return Bytes(buffer, size, g_ime.clauses.data(), g_ime.clauses.size() * 4);
    case GCS_COMPATTR:
        return Bytes(buffer, size, g_ime.attributes.data(), g_ime.attributes.size());
    default:
        return 0;
    }
}
DWORD WINAPI GetCandidateList(HIMC, DWORD, CANDIDATELIST * list, DWORD size) {
    return DWORD(Bytes(list, size, g_ime.candidates.data(), g_ime.candidates.size()));
}
BOOL WINAPI GetOpenStatus(HIMC) {
    return g_ime.open;
}
BOOL WINAPI GetConversionStatus(HIMC, DWORD * conversion, DWORD * sentence) {
    *conversion = g_ime.conversion;
    *sentence = 0;
    return TRUE;
}
InputContext * WINAPI LockIMC(HIMC) {
    return &g_ime.context;
}
BOOL WINAPI Unlock(HIMC) {
    return TRUE;
}
// Gives out the private area for any handle, so one buffer serves whichever block the code locks.
void * WINAPI LockIMCC(HIMCC) {
    return g_ime.privateArea.data();
}
BOOL WINAPI UnlockIMCC(HIMCC) {
    return TRUE;
}
DWORD WINAPI GetIMCCSize(HIMCC) {
    return DWORD(g_ime.privateArea.size());
}
BOOL WINAPI NotifyIME(HIMC, DWORD action, DWORD index, DWORD value) {
    g_ime.notified[0] = action;
    g_ime.notified[1] = index;
    g_ime.notified[2] = value;
    return TRUE;
}

// Value initialisation leaves entries that are not set here null and ansi false, so strings are
// taken as UTF-16 unless a test copies the table and changes it.
const IIme::ImmTable FAKE_TABLE = [] {
    IIme::ImmTable table{};
    table.getContext = GetContext;
    table.releaseContext = ReleaseContext;
    table.getCompositionString = GetCompositionString;
    table.getCandidateList = GetCandidateList;
    table.getOpenStatus = GetOpenStatus;
    table.getConversionStatus = GetConversionStatus;
    table.lockIMC = LockIMC;
    table.unlockIMC = Unlock;
    table.lockIMCC = LockIMCC;
    table.unlockIMCC = UnlockIMCC;
    table.getIMCCSize = GetIMCCSize;
    table.notifyIME = NotifyIME;
    return table;
}();

// A candidate list as an IME lays it out.
std::vector<uint8_t> CandidateList(const std::vector<std::u16string> & strings, DWORD selection, DWORD pageStart,
                                   DWORD pageSize) {
    // The offsets start at byte 24, so three strings make a head of 36 bytes: with two-character
    // strings the first text lies at 36 and the second at 42.
    const size_t head = offsetof(CANDIDATELIST, dwOffset) + strings.size() * 4;
    std::vector<uint8_t> bytes(head);
    for (size_t i = 0; i < strings.size(); i++) {
        const DWORD offset = DWORD(bytes.size());
        // The position is worked out from data() each time, because the insert below may move the
        // buffer.
        std::memcpy(bytes.data() + offsetof(CANDIDATELIST, dwOffset) + i * 4, &offset, 4);
        const auto * text = reinterpret_cast<const uint8_t *>(strings[i].c_str());
        bytes.insert(bytes.end(), text, text + (strings[i].size() + 1) * 2);
    }
    // Written last, when the total size is known, and copied only up to dwOffset so that the
    // offsets already stored survive.
    CANDIDATELIST header{DWORD(bytes.size()), IME_CAND_READ, DWORD(strings.size()), selection, pageStart, pageSize, {}};
    std::memcpy(bytes.data(), &header, offsetof(CANDIDATELIST, dwOffset));
    return bytes;
}

// Makes strings that show their index: 9 gives "j9", 10 gives "k0", and with length 4 index 2
// gives "ccc2". The letter repeats after 26 and the digit after 10.
std::vector<std::u16string> Numbered(size_t count, size_t length = 2) {
    std::vector<std::u16string> strings;
    for (size_t i = 0; i < count; i++)
        strings.push_back(std::u16string(length - 1, u'a' + char16_t(i % 26)) + char16_t(u'0' + i % 10));
    return strings;
}

HKL Layout(uintptr_t handle) {
    return reinterpret_cast<HKL>(handle);
}

class ImeImmFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_ime = FakeIme{};
        // Comes before ImeInitialize, so the layer starts in IMM32 mode; the fake table and
        // context are then put in place for the messages that follow.
        IIme::ImeDevForceImm(true);
        ImeInitialize();
        IIme::ImmDevSetTable(&FAKE_TABLE);
        IIme::State().gameContext = FAKE_CONTEXT;
        SetInfo(false, 0, 0);
        // Empties the input queue, so events left by earlier code do not count in this test.
        TakeInput();
    }
    void TearDown() override {
        // The fake context is removed before the fake table, as its value means nothing to the
        // real functions that take over.
        IIme::State().gameContext = nullptr;
        IIme::ImmDevSetTable(nullptr);
        IIme::ImeDevSetInfo(nullptr);
        ImeShutdown(nullptr);
        IIme::ImeDevForceImm(false);
        TakeInput();
    }
    // Notes the layout that is current at the call, so a test that needs both to match calls
    // Language first. The info is a member because its address is handed over.
    void SetInfo(bool readable, uint32_t version, uint32_t id) {
        m_info = ImeInfo{IIme::State().layout, true, readable, version, 0, id};
        IIme::ImeDevSetInfo(&m_info);
    }
    void Language(uintptr_t layout) { IIme::SetLayout(Layout(layout)); }
    // The window's message as the IME layer sees it; the block it attached, translated.
    bool Handle(UINT message, WPARAM wparam, LPARAM lparam, std::vector<TakenMsg> * queued = nullptr) {
        // Handling may attach a block to the record, and posting then queues it. The queue is
        // emptied even when the caller does not ask for the messages, so nothing leaks into the
        // next call; queued is replaced, not added to.
        OsInputEvent record{nullptr, message, wparam, lparam, nullptr};
        const bool consumed = ImeHandleMessage(&record);
        OsInputPostEvent(&record);
        const auto taken = TakeInput();
        if (queued)
            *queued = taken;
        return consumed;
    }
    // The lparam of a candidate notification has one bit per list, so 1 means the first list. An
    // empty message is returned if nothing was queued, which keeps a failed test from indexing an
    // empty vector.
    TakenMsg Candidates(WPARAM notification = IMN_OPENCANDIDATE) {
        std::vector<TakenMsg> queued;
        EXPECT_TRUE(Handle(WM_IME_NOTIFY, notification, 1, &queued));
        EXPECT_EQ(queued.size(), 1u);
        return queued.empty() ? TakenMsg{} : queued[0];
    }

    ImeInfo m_info;
};

} // namespace

TEST_F(ImeImmFakeTest, JapaneseCandidatePagesFollowTheSelection) {
    Language(0xE0010411);
    // The IME reports page start 0, but selection 10 with pages of 9 belongs to the page that
    // starts at 10 / 9 * 9 = 9. That page holds the last three of the 12 candidates.
    g_ime.candidates = CandidateList(Numbered(12), 10, 0, 9);
    const TakenMsg taken = Candidates();
    const auto & header = taken.Header<ImeCandidateHeader>();
    EXPECT_EQ(taken.msg.kind, uint32_t(OS_INPUT_CAND_OPENED));
    EXPECT_EQ(header.vertical, 1u);
    EXPECT_EQ(header.count, 12u);
    EXPECT_EQ(header.selected, 10);
    EXPECT_EQ(header.pageStart, 9u);
    EXPECT_EQ(header.pageSize, 9u);
    EXPECT_EQ(taken.Candidates(), (std::vector<std::u16string>{u"j9", u"k0", u"l1"}));
    EXPECT_TRUE(IIme::State().candidateOpen);
}

TEST_F(ImeImmFakeTest, KoreanCandidatesShowNoSelectionAndAtMostTen) {
    Language(0xE0010412);
    // The IME's selection 4 is hidden as -1, and its page size of 16 is cut to 10.
    g_ime.candidates = CandidateList(Numbered(30), 4, 0, 16);
    const TakenMsg taken = Candidates(IMN_CHANGECANDIDATE);
    EXPECT_EQ(taken.msg.kind, uint32_t(OS_INPUT_CAND_CHANGED));
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().vertical, 0u);
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().selected, -1);
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().pageSize, 10u);
    EXPECT_EQ(taken.Candidates().size(), 10u);
}

TEST_F(ImeImmFakeTest, BlanksAreLeftOutAndLongCandidatesCut) {
    Language(0xE0010411);
    // Spaces and tabs are removed inside the strings too, and 300 characters are cut to 255.
    g_ime.candidates = CandidateList({u"a b\tc", std::u16string(300, u'x'), u"\x6F22 \x5B57"}, 0, 0, 9);
    const auto strings = Candidates().Candidates();
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0], u"abc");
    EXPECT_EQ(strings[1], std::u16string(255, u'x'));
    EXPECT_EQ(strings[2], u"\x6F22\x5B57");
}

TEST_F(ImeImmFakeTest, APageSizeOfZeroDividesNothing) {
    Language(0xE0010411);
    // Working out the page of selection 3 would divide by the page size; with 0 the page start
    // stays 0 and no strings are sent.
    g_ime.candidates = CandidateList(Numbered(5), 3, 0, 0);
    const TakenMsg taken = Candidates();
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().pageSize, 0u);
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().pageStart, 0u);
    EXPECT_EQ(taken.Header<ImeCandidateHeader>().strings, 0u);
}

TEST_F(ImeImmFakeTest, ACountOrOffsetPastTheListIsCut) {
    Language(0xE0010411);
    g_ime.candidates = CandidateList(Numbered(3), 0, 0, 9);
    // Damages the finished block in place. It is 24 + 3 * 4 + 3 * 6 = 54 bytes long, so both new
    // values point far outside it.
    auto * list = reinterpret_cast<CANDIDATELIST *>(g_ime.candidates.data());
    list->dwCount = 1000;      // far more offsets than the list holds
    list->dwOffset[1] = 5000;  // past the list
    const TakenMsg taken = Candidates();
    const auto & header = taken.Header<ImeCandidateHeader>();
    EXPECT_LT(header.count, 1000u);
    const auto strings = taken.Candidates();
    // The exact cut count is left open, so only the first two strings are checked. The bad offset
    // gives an empty string and not a missing one, which keeps later candidates at their index.
    ASSERT_GE(strings.size(), 2u);
    EXPECT_EQ(strings[0], u"a0");
    EXPECT_EQ(strings[1], u"");
}

TEST_F(ImeImmFakeTest, SomeChineseSimplifiedImesPageByLength) {
    // With this version and id the page size of 9 limits the characters of a page: two strings of
    // 4 make 8, a third would make 12. The pages are thus 0-1, 2-3 and 4-5, and selection 3 lies
    // in the second.
    SetInfo(true, 0x5030804, 1);
    Language(0xE0010804);
    g_ime.candidates = CandidateList(Numbered(6, 4), 3, 0, 9);
    const TakenMsg taken = Candidates();
    const auto & header = taken.Header<ImeCandidateHeader>();
    EXPECT_EQ(header.pageStart, 2u);  // 4 + 4 + 4 > 9: the third starts a page
    EXPECT_EQ(header.pageSize, 2u);   // the fifth would end it past the selection
    EXPECT_EQ(header.selected, 3);
    EXPECT_EQ(header.vertical, 0u);  // readable reading: candidates run across
    EXPECT_EQ(taken.Candidates(), (std::vector<std::u16string>{u"ccc2", u"ddd3"}));
}

TEST_F(ImeImmFakeTest, CandidateNotificationsWithOtherListsPassOn) {
    Language(0xE0010411);
    g_ime.candidates = CandidateList(Numbered(3), 0, 0, 9);
    std::vector<TakenMsg> queued;
    // Lparam 2 names the second list, which is left to the system's own handling.
    EXPECT_FALSE(Handle(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 2, &queued));
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(Handle(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1, &queued));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].msg.kind, uint32_t(OS_INPUT_CAND_CLOSED));
    EXPECT_FALSE(IIme::State().candidateOpen);
    Language(0xE0100804);
    // Called after Language so that the info carries the new layout. For this IME closing is
    // passed on although the list bit is 1, while a guideline notification is consumed.
    SetInfo(false, 0, 16);
    EXPECT_FALSE(Handle(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1));
    EXPECT_TRUE(Handle(WM_IME_NOTIFY, IMN_GUIDELINE, 0));
    // With no list to read, opening must neither be consumed nor queue an empty block.
    g_ime.candidates.clear();
    EXPECT_FALSE(Handle(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1, &queued));
    EXPECT_TRUE(queued.empty());
}

TEST_F(ImeImmFakeTest, JapaneseClausesHaveTheAttributeOfTheirFirstCharacter) {
    Language(0xE0010411);
    // The length counts the terminator. The selection lies between the two characters, so the
    // composition goes in there and its positions shift by 1: cursor 2 becomes caret 3, and the
    // end is 1 + 4 = 5.
    ImeSetText(L"<>", 3);
    ImeSetSelection(1, 1, 1);
    g_ime.composition = u"\x304B\x306A\x6F22\x5B57";
    g_ime.cursor = 2;
    // Offsets 0-2 and 2-4 become clauses 1-3 and 3-5; the piece from 4 to 9 is dropped because the
    // composition has 4 characters.
    g_ime.clauses = {0, 2, 4, 9};  // the last offset lies past the composition
    // The second clause takes the 1 at its first character, index 2; the 9 behind it must be
    // ignored.
    g_ime.attributes = {0, 0, 1, 9};
    OsInputEvent record{nullptr, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPCLAUSE | GCS_COMPATTR, nullptr};
    EXPECT_TRUE(ImeHandleMessage(&record));
    OsInputPostEvent(&record);
    const auto snapshots = OfKind(TakeInput(), OS_INPUT_COMPOSITION);
    ASSERT_EQ(snapshots.size(), 1u);
    const auto & header = snapshots[0].Header<ImeCompositionHeader>();
    EXPECT_EQ(snapshots[0].SnapshotText(), u"<\x304B\x306A\x6F22\x5B57>");
    EXPECT_EQ(header.selStart, 1u);
    EXPECT_EQ(header.selEnd, 5u);
    EXPECT_EQ(header.caret, 3u);
    const auto clauses = snapshots[0].Clauses();
    ASSERT_EQ(clauses.size(), 2u);
    EXPECT_EQ(clauses[0].start, 1u);
    EXPECT_EQ(clauses[0].end, 3u);
    EXPECT_EQ(clauses[0].attribute, uint32_t(IME_ATTR_INPUT));
    EXPECT_EQ(clauses[1].start, 3u);
    EXPECT_EQ(clauses[1].end, 5u);
    EXPECT_EQ(clauses[1].attribute, uint32_t(IME_ATTR_TARGET_CONVERTED));
}

TEST_F(ImeImmFakeTest, AResultReplacesTheSelectionAndEndsComposing) {
    Language(0xE0010411);
    ImeSetText(L"abcdef", 7);
    // The selected range runs from 2 to 4 although its ends come in reverse. "cd" is replaced by
    // "XY" and the caret ends behind it, at 4.
    ImeSetSelection(4, 4, 2);  // reversed by the edit box
    g_ime.result = u"XY";
    OsInputEvent record{nullptr, WM_IME_COMPOSITION, 0, GCS_RESULTSTR, nullptr};
    ImeHandleMessage(&record);
    // The same record is handled twice before it is posted, so the result and the end of composing
    // arrive in a single snapshot.
    record.message = WM_IME_ENDCOMPOSITION;
    ImeHandleMessage(&record);
    OsInputPostEvent(&record);
    const auto snapshots = OfKind(TakeInput(), OS_INPUT_COMPOSITION);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].SnapshotText(), u"abXYef");
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().selStart, 4u);
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().selEnd, 4u);
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().composing, 0u);
}

TEST_F(ImeImmFakeTest, UnreadableTraditionalImesSendTheirReadingAsComposition) {
    Language(0xE0060404);
    ImeSetText(L"", 1);
    // SetUp marks the IME as not readable, so its composition string is taken as the reading and
    // sent as a reading block; with no error position known the index is -1.
    g_ime.composition = u"\x3105\x3106";
    std::vector<TakenMsg> queued;
    EXPECT_TRUE(Handle(WM_IME_COMPOSITION, 0, GCS_COMPSTR, &queued));
    const auto readings = OfKind(queued, OS_INPUT_READING);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].Reading(), u"\x3105\x3106");
    EXPECT_EQ(readings[0].Header<ImeReadingHeader>().horizontal, 1u);
    EXPECT_EQ(readings[0].Header<ImeReadingHeader>().errorIndex, -1);
}

namespace {
// Answers 3 units for size 0 as well, so the caller can ask for the length first. It writes no
// terminator and does not cut to size, so the caller's buffer must hold 3 units. The vertical flag
// turns up inverted as horizontal = 0.
UINT WINAPI FakeReadingString(HIMC, UINT size, LPWSTR text, PINT error, BOOL * vertical, PUINT maxLength) {
    *error = 1;
    *vertical = TRUE;
    *maxLength = 4;
    if (size)
        std::memcpy(text, L"\x3105\x3106\x3107", 3 * sizeof(wchar_t));
    return 3;
}
} // namespace

TEST_F(ImeImmFakeTest, ReadingStringsFromTheImesOwnFunction) {
    Language(0xE0010804);
    SetInfo(true, 0x6000804, 1);
    IIme::State().getReadingString = FakeReadingString;
    std::vector<TakenMsg> queued;
    EXPECT_TRUE(Handle(WM_IME_NOTIFY, IMN_PRIVATE, 16, &queued));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Reading(), u"\x3105\x3106\x3107");
    EXPECT_EQ(queued[0].Header<ImeReadingHeader>().horizontal, 0u);
    EXPECT_EQ(queued[0].Header<ImeReadingHeader>().errorIndex, 1);
    // Not consumed for other notifications of that version; nothing while candidates show.
    IIme::State().candidateOpen = true;
    EXPECT_FALSE(Handle(WM_IME_NOTIFY, IMN_PRIVATE, 3, &queued));
    EXPECT_TRUE(queued.empty());
    // Once the IME is not marked readable, even notification 16, consumed above, is passed on.
    SetInfo(false, 0x6000804, 1);
    EXPECT_FALSE(Handle(WM_IME_NOTIFY, IMN_PRIVATE, 16, &queued));
}

TEST_F(ImeImmFakeTest, ReadingStringsFromThePrivateArea) {
    Language(0xE0020404);
    SetInfo(true, 0x4020404, 2);
    // The reading record: text at +56, length at +156, cursor at +160.
    std::vector<uint8_t> record(200);
    // The text area runs from 56 to 156, which is 100 bytes or 50 units; that is where the cut
    // length below comes from.
    std::memcpy(record.data() + 56, u"\x3105\x3106\x3107", 6);
    const uint32_t length = 3, cursor = 2;
    std::memcpy(record.data() + 156, &length, 4);
    std::memcpy(record.data() + 160, &cursor, 4);
    // The private area holds the record's address at byte 24, not the record itself, so the record
    // vector must keep its buffer while messages are handled.
    g_ime.privateArea.assign(24 + sizeof(void *), 0);
    const uint8_t * pointer = record.data();
    std::memcpy(g_ime.privateArea.data() + 24, &pointer, sizeof(pointer));
    std::vector<TakenMsg> queued;
    EXPECT_TRUE(Handle(WM_IME_NOTIFY, IMN_PRIVATE, 1, &queued));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Reading(), u"\x3105\x3106\x3107");
    EXPECT_EQ(queued[0].Header<ImeReadingHeader>().errorIndex, 2);

    // A length past the record's text is cut to it.
    const uint32_t huge = 100000;
    std::memcpy(record.data() + 156, &huge, 4);
    Handle(WM_IME_NOTIFY, IMN_PRIVATE, 1, &queued);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Header<ImeReadingHeader>().count, 50u);

    // A private area too small for the pointer gives nothing.
    g_ime.privateArea.resize(20);
    Handle(WM_IME_NOTIFY, IMN_PRIVATE, 1, &queued);
    EXPECT_TRUE(queued.empty());
}

// The low word of a version is the language, the high word the release. The same notification
// counts differently by release: 16 is consumed for 0x6000404 but not for 0x4040404 or 0x7000804.
TEST(ImeReadingTest, ConsumedNotificationsByVersion) {
    EXPECT_TRUE(IIme::ReadingConsumes(0x4010804, 1));
    EXPECT_TRUE(IIme::ReadingConsumes(0x4040404, 2));
    EXPECT_FALSE(IIme::ReadingConsumes(0x4040404, 16));
    for (const intptr_t lparam : {16, 17, 26, 27, 28})
        EXPECT_TRUE(IIme::ReadingConsumes(0x6000404, lparam));
    EXPECT_FALSE(IIme::ReadingConsumes(0x6000404, 18));
    EXPECT_FALSE(IIme::ReadingConsumes(0x7000804, 16));
}

TEST_F(ImeImmFakeTest, StatusByLanguageAndConversionMode) {
    // The expected value has the open state in bit 0 and the IME variant from bit 16 up, so 1 | 6
    // << 16 is an open IME of variant 6. The Traditional Chinese rows share id 0 and differ in
    // layout, so there the variant follows the layout. A closed IME gives 0 with the variant
    // dropped too.
    struct Case {
        uintptr_t layout;
        BOOL open;
        DWORD conversion;
        uint32_t imeId;
        uint32_t value;
        uint32_t flags;
    };
    const Case cases[] = {
        {0xE0010412, TRUE, 0, 0, 0, IME_LANG_KOREAN},                          // open but not native: closed
        {0xE0010412, TRUE, IME_CMODE_NATIVE, 0, 1, IME_LANG_KOREAN},
        {0xE0060404, TRUE, IME_CMODE_NATIVE, 0, 1 | 6 << 16, IME_LANG_CHINESE_TR},
        {0xE01F0404, TRUE, IME_CMODE_NATIVE, 0, 1 | 10 << 16, IME_LANG_CHINESE_TR},
        {0xE0200404, TRUE, IME_CMODE_NATIVE, 0, 1 | 11 << 16, IME_LANG_CHINESE_TR},
        {0xE0100804, TRUE, IME_CMODE_NATIVE, 16, 1 | 4 << 16, IME_LANG_CHINESE_SI},
        {0xE00E0804, TRUE, IME_CMODE_NATIVE, 14, 1 | 6 << 16, IME_LANG_CHINESE_SI},
        {0xE0220804, TRUE, IME_CMODE_NATIVE, 0x22, 1 | 8 << 16, IME_LANG_CHINESE_SI},
        {0xE0200804, TRUE, IME_CMODE_NATIVE, 0x20, 1, IME_LANG_CHINESE_SI},
        {0xE0100804, FALSE, IME_CMODE_NATIVE, 16, 0, IME_LANG_CHINESE_SI},
        {0xE0010411, TRUE, 0, 0, 1, IME_LANG_JAPANESE},                          // no native check
        {0x04090409, FALSE, 0, 0, 0, IME_LANG_NONE},
    };
    for (const Case & c : cases) {
        Language(c.layout);
        // After Language, since the info takes over the current layout.
        SetInfo(false, 0, c.imeId);
        g_ime.open = c.open;
        g_ime.conversion = c.conversion;
        OsInputMsg msg{};
        ImeGetStatus(&msg);
        EXPECT_EQ(msg.value, c.value) << std::hex << c.layout;
        EXPECT_EQ(msg.flags, c.flags) << std::hex << c.layout;
    }
    Language(0xE0010412);
    // Id 16 has a variant above, but the layout is Korean now: the call is allowed for Simplified
    // Chinese alone.
    EXPECT_ASSERTS(IIme::VariantSimplified(16));
}

// Checks each call by the arguments it left in the fake. Candidate calls pass their number as the
// value, while the composition calls put the wanted action into the index.
TEST_F(ImeImmFakeTest, CandidateAndCompositionCallsNotifyTheIme) {
    ImeCloseCandidate(0);
    EXPECT_EQ(g_ime.notified[0], DWORD(NI_CLOSECANDIDATE));
    ImeSelectCandidate(0, 7);
    EXPECT_EQ(g_ime.notified[0], DWORD(NI_SELECTCANDIDATESTR));
    EXPECT_EQ(g_ime.notified[2], 7u);
    ImeSelectCandidatePage(0, 9);
    EXPECT_EQ(g_ime.notified[0], DWORD(NI_SETCANDIDATE_PAGESTART));
    EXPECT_EQ(g_ime.notified[2], 9u);
    ImeCancelComposition();
    EXPECT_EQ(g_ime.notified[0], DWORD(NI_COMPOSITIONSTR));
    EXPECT_EQ(g_ime.notified[1], DWORD(CPS_CANCEL));
    ImeCompleteComposition();
    EXPECT_EQ(g_ime.notified[1], DWORD(CPS_COMPLETE));
}

TEST(ImeLanguageTest, LanguagesOfLayouts) {
    EXPECT_EQ(IIme::LanguageOf(Layout(0xE0010412)), uint32_t(IME_LANG_KOREAN));
    EXPECT_EQ(IIme::LanguageOf(Layout(0x04040404)), uint32_t(IME_LANG_CHINESE_TR));
    EXPECT_EQ(IIme::LanguageOf(Layout(0x08040804)), uint32_t(IME_LANG_CHINESE_SI));
    // Chinese by its primary language, yet not one of the two supported variants.
    EXPECT_EQ(IIme::LanguageOf(Layout(0x0C040C04)), uint32_t(IME_LANG_NONE));  // Hong Kong
    EXPECT_EQ(IIme::LanguageOf(Layout(0xE0010411)), uint32_t(IME_LANG_JAPANESE));
    EXPECT_EQ(IIme::LanguageOf(Layout(0x04070407)), uint32_t(IME_LANG_NONE));
    // The id comes from the upper word without its leading E: 0xE00E gives 0x0E.
    EXPECT_EQ(IIme::LayoutImeId(Layout(0xE00E0804)), 14u);
    EXPECT_TRUE(IIme::IsImeLayout(Layout(0xE0010411)));
    // A plain Japanese keyboard: the language alone does not make a layout an IME, the leading E
    // does.
    EXPECT_FALSE(IIme::IsImeLayout(Layout(0x04110411)));
}

TEST(ImeProcessKeyTest, TheTableMatchesBothModifiersExactly) {
    // Both modifiers have to match, so a key is eaten with Ctrl alone and let through with Ctrl
    // and Shift, unless the table holds both forms as it does for F10.
    struct Case {
        uint32_t key;
        bool ctrl;
        bool shift;
        bool eaten;
    };
    const Case cases[] = {
        {VK_SPACE, true, false, true},  {VK_SPACE, false, false, false}, {VK_SPACE, true, true, false},
        {VK_F10, true, true, true},     {VK_F10, true, false, true},     {VK_F10, false, false, false},
        {VK_F6, false, true, true},     {VK_F6, false, false, false},    {VK_APPS, false, false, true},
        {VK_F2, false, true, false},    {'Y', true, false, true},        {'Z', true, false, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(IIme::ProcessKeyEaten(c.key, c.ctrl, c.shift), c.eaten) << c.key << c.ctrl << c.shift;
}

TEST_F(ImeImmFakeTest, SomeChineseSimplifiedCharactersArePostedAgain) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The test changes the thread's keyboard state, so the three keys are put back at the end.
    const BYTE saved[3] = {keys[VK_CAPITAL], keys[VK_SHIFT], keys[VK_MULTIPLY]};
    struct Case {
        uint32_t imeId;
        bool caps;
        bool shift;
        BYTE padKey;  // a numeric-pad key held
        BOOL open;
        DWORD conversion;
        wchar_t character;
        bool posted;
    };
    const Case cases[] = {
        {1, false, false, 0, TRUE, IME_CMODE_NATIVE, L'a', true},
        {1, false, false, 0, TRUE, 0x500, L'a', false},           // that conversion mode keeps it
        {1, false, false, 0, FALSE, IME_CMODE_NATIVE, L'a', false},
        {1, false, true, 0, TRUE, IME_CMODE_NATIVE, L'a', false},  // Shift held
        {0x21, false, false, 0, TRUE, IME_CMODE_NATIVE, L'a', false},
        {4, true, false, 0, FALSE, 0, L'a', true},                  // Caps Lock decides at once
        {4, true, false, VK_MULTIPLY, FALSE, 0, L'*', false},        // typed on the numeric pad
        {5, false, false, VK_MULTIPLY, TRUE, IME_CMODE_NATIVE, L'*', false},
    };
    for (const Case & c : cases) {
        SetInfo(false, 0, c.imeId);
        Language(0xE0010804);
        // Caps Lock is a toggle, which lives in bit 0; a held key has the top bit set, 0x80.
        keys[VK_CAPITAL] = c.caps ? 1 : 0;
        keys[VK_SHIFT] = c.shift ? 0x80 : 0;
        keys[VK_MULTIPLY] = c.padKey == VK_MULTIPLY ? 0x80 : 0;
        SetKeyboardState(keys);
        g_ime.open = c.open;
        g_ime.conversion = c.conversion;
        std::vector<TakenMsg> queued;
        // The character is never consumed here: the ordinary message is queued once in each case,
        // and the posted cases add a second one of its own kind.
        EXPECT_FALSE(Handle(WM_CHAR, c.character, 1, &queued));
        const auto again = OfKind(queued, OS_INPUT_IME_CHAR);
        EXPECT_EQ(again.size(), c.posted ? 1u : 0u) << c.imeId << " " << char(c.character);
        EXPECT_EQ(OfKind(queued, OS_INPUT_CHAR).size(), 1u);
    }
    keys[VK_CAPITAL] = saved[0];
    keys[VK_SHIFT] = saved[1];
    keys[VK_MULTIPLY] = saved[2];
    SetKeyboardState(keys);
}

namespace {
// Windows 95's IMEs answer in the layout's code page (Shift-JIS here).
const std::string ANSI_COMPOSITION = "\x82\xa9\x82\xc8";  // ka na
// One attribute per byte, so a two-byte character has two of them, unlike the UTF-16 form with one
// per unit.
const std::vector<uint8_t> ANSI_ATTRIBUTES = {0, 0, 1, 1};
const std::vector<DWORD> ANSI_CLAUSES = {0, 2, 4};

// The counterpart of GetCompositionString for code-page text: sizes, cursor and attributes count
// bytes here.
LONG WINAPI GetCompositionStringA(HIMC, DWORD index, void * buffer, DWORD size) {
    switch (index) {
    case GCS_COMPSTR:
        return Bytes(buffer, size, ANSI_COMPOSITION.data(), ANSI_COMPOSITION.size());
    case GCS_COMPATTR:
        return Bytes(buffer, size, ANSI_ATTRIBUTES.data(), ANSI_ATTRIBUTES.size());
    case GCS_COMPCLAUSE:
        return Bytes(buffer, size, ANSI_CLAUSES.data(), ANSI_CLAUSES.size() * 4);
    case GCS_CURSORPOS:
        return 2;
    default:
        return 0;
    }
}

DWORD WINAPI GetCandidateListA(HIMC, DWORD, CANDIDATELIST * list, DWORD size) {
    const char strings[] = "\x8a\xbf\x8e\x9a\0a b\0";  // kanji, then a b
    std::vector<uint8_t> bytes(offsetof(CANDIDATELIST, dwOffset) + 8);
    // The first string has 4 bytes and a terminator, so the second starts 5 bytes later: 32 and
    // 37.
    const DWORD offsets[2] = {DWORD(bytes.size()), DWORD(bytes.size() + 5)};
    bytes.insert(bytes.end(), strings, strings + sizeof(strings));
    CANDIDATELIST header{DWORD(bytes.size()), IME_CAND_READ, 2, 0, 0, 9, {}};
    std::memcpy(bytes.data(), &header, offsetof(CANDIDATELIST, dwOffset));
    std::memcpy(bytes.data() + offsetof(CANDIDATELIST, dwOffset), offsets, 8);
    return DWORD(Bytes(list, size, bytes.data(), bytes.size()));
}
} // namespace

TEST_F(ImeImmFakeTest, Windows95ImesAnswerInTheLayoutsCodePage) {
    // A changed copy, so the shared table stays as it is for the other tests.
    IIme::ImmTable table = FAKE_TABLE;
    table.ansi = true;
    table.getCompositionString = GetCompositionStringA;
    table.getCandidateList = GetCandidateListA;
    IIme::ImmDevSetTable(&table);
    // The Japanese layout selects the code page in which the bytes are converted.
    Language(0xE0010411);
    ImeSetText(L"", 1);
    ImeSetSelection(0, 0, 0);
    std::vector<TakenMsg> queued;
    OsInputEvent record{nullptr, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE, nullptr};
    ImeHandleMessage(&record);
    OsInputPostEvent(&record);
    const auto snapshots = OfKind(TakeInput(), OS_INPUT_COMPOSITION);
    ASSERT_EQ(snapshots.size(), 1u);
    // Four bytes become two UTF-16 units. The clause offsets 0, 2, 4 are not converted, so the
    // first clause already spans both units and the second lies past the end and is dropped.
    EXPECT_EQ(snapshots[0].SnapshotText(), u"\x304B\x306A");
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().caret, 2u);
    const auto clauses = snapshots[0].Clauses();
    ASSERT_EQ(clauses.size(), 1u);  // clause offsets are taken as the IME gives them
    EXPECT_EQ(clauses[0].end, 2u);
    EXPECT_EQ(clauses[0].attribute, uint32_t(IME_ATTR_INPUT));

    // Candidates go through the same conversion, and the blank is then removed from "a b" as for
    // UTF-16 lists.
    EXPECT_EQ(Candidates().Candidates(), (std::vector<std::u16string>{u"\x6F22\x5B57", u"ab"}));
}
