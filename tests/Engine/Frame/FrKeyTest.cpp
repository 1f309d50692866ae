// The keyboard as injected event sequences with the message logs they give: focus, the modal
// stack, key actions and their precedence, filters and characters, and the input method.
#include "FrKeySupport.h"
#include "Engine/Frame/FrKey.h"
#include "Os/OsIme.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>

namespace {

// An edit box and two windows, each drawn over the ones before it.
const FrMouseShape E{'E', 0, 100, 100, 100, 50};
// W and V do not overlap, so when a case says that one wins by being on top, it is the drawing
// order that decides and not which one covers the other.
const FrMouseShape W{'W', 0, 300, 100, 100, 100};
const FrMouseShape V{'V', 0, 450, 100, 100, 100};
// Must stay above CASES: objects in one source file are initialised from top to bottom, and the
// table reads this vector.
const std::vector<FrMouseShape> EWV{E, W, V};

// Each row is a name, the frames to build, the steps to run and the whole expected log. A log line
// such as "W key 13 f4000 m1" names the frame, the message, the key, the event flags in hex and
// the modifier mask. Key-up and repeat steps raise the repeat flag, so a normal release logs "end"
// with f4000, while an action ended early by disabling its frame logs f0. In "kd 13 3" the mask 3
// means modifier keys 0 and 1 held.
const FrInputCase CASES[] = {
    {"the focus frame keeps a key from a registration without flag 1; with it the window wins",
     EWV,
     {"focus E", "reg W 13 0", "kd 13", "ku 13", "reg W 13 1", "kd 13", "ku 13", "unreg W 13 1", "focus -", "kd 13",
      "ku 13"},
     {"E focus 1", "E key 13 f0 m0", "E end 13 f4000 m0", "W key 13 f0 m0", "W end 13 f4000 m0", "E focus 0",
      "W key 13 f0 m0", "W end 13 f4000 m0"}},
    {"a function key registered without flag 1 wins against the focus frame",
     EWV,
     {"focus E", "reg W 35 0", "kd 35", "ku 35", "kd 36", "ku 36"},
     {"E focus 1", "W key 35 f0 m0", "W end 35 f4000 m0", "E key 36 f0 m0", "E end 36 f4000 m0"}},
    {"equal registrations without a focus: the one drawn on top wins, in either order",
     EWV,
     {"order V 1", "reg V 13 0", "reg W 13 0", "kd 13", "ku 13", "unregall V", "unregall W", "reg W 13 0",
      "reg V 13 0", "kd 13", "ku 13"},
     {"V key 13 f0 m0", "V end 13 f4000 m0", "V key 13 f0 m0", "V end 13 f4000 m0"}},
    {"a registration for modifier key 0 fails with keys 0 and 1 held; one for any state fires",
     EWV,
     {"reg W 13 2", "kd 13 3", "ku 13 3", "kd 13 1", "ku 13 1", "reg V 13 4", "kd 13 3", "ku 13 3"},
     {"W key 13 f0 m1", "W end 13 f4000 m1", "V key 13 f0 m3", "V end 13 f4000 m3"}},
    {"a specific registration beats one for any state; flag 1 beats drawing order",
     EWV,
     {"order V 1", "reg W 13 4", "reg V 13 4", "kd 13", "ku 13", "reg W 13 0", "unregall V", "reg V 13 4", "kd 13", "ku 13",
      "reg E 13 1", "kd 13", "ku 13"},
     {"V key 13 f0 m0", "V end 13 f4000 m0", "V key 13 f0 m0", "V end 13 f4000 m0", "E key 13 f0 m0",
      "E end 13 f4000 m0"}},
    {"the same registration twice is one record; one for any state replaces the specific ones",
     EWV,
     {"reg W 13 0", "reg W 13 0", "count W", "reg W 13 2", "reg W 13 8", "count W", "reg W 13 4", "count W",
      "reg W 13 2", "count W", "unreg W 13 4", "count W"},
     {"W records 1", "W records 3", "W records 1", "W records 1", "W records 0"}},
    {"the end of a held key goes to the frame that got the action, whatever the focus",
     EWV,
     {"focus W", "kd 13", "focus V", "ku 13"},
     {"W focus 1", "W key 13 f0 m0", "W focus 0", "V focus 1", "W end 13 f4000 m0"}},
    {"a modal frame confines keys and gives the focus back when it goes",
     EWV,
     {"focus E", "reg W 13 1", "modal M", "kd 13", "ku 13", "reg M 13 0", "kd 13", "ku 13", "destroy M", "kd 13",
      "ku 13"},
     {"E focus 1", "E focus 0", "M key 13 f0 m0", "M end 13 f4000 m0", "E focus 1", "M destroy", "W key 13 f0 m0",
      "W end 13 f4000 m0"}},
    {"a filter takes the characters from the focus frame; repeats only with mode 0x10",
     EWV,
     {"focus E", "filter V 0", "kd 65", "ch a", "kr 65", "ch a r", "filter V 10", "ch b r", "pop V", "ch c", "ku 65"},
     {"E focus 1", "E key 65 f0 m0", "V char a f0", "E key 65 f4000 m0", "V char b f4000", "E char c f0",
      "E end 65 f4000 m0"}},
    {"a character whose key went to a registered window does not reach the focus frame",
     EWV,
     {"focus E", "reg W 65 1", "kd 65", "ch a", "ku 65", "imech x"},
     {"E focus 1", "W key 65 f0 m0", "W end 65 f4000 m0", "E char x f0"}},
    {"a repeated key reaches only the focus frame or a registration with 0x10",
     EWV,
     {"focus E", "kd 13", "kr 13", "ku 13", "reg W 13 1", "kd 13", "kr 13", "ku 13", "unreg W 13 1", "reg W 13 11", "kd 13",
      "kr 13", "ku 13"},
     {"E focus 1", "E key 13 f0 m0", "E key 13 f4000 m0", "E end 13 f4000 m0", "W key 13 f0 m0",
      "W end 13 f4000 m0", "W key 13 f0 m0", "W key 13 f4000 m0", "W end 13 f4000 m0"}},
    {"disabling ends the pending actions; the key gives no second action until released",
     EWV,
     {"reg W 13 0", "kd 13", "enable W 0", "kd 13", "enable W 1", "kd 13", "ku 13", "kd 13", "ku 13"},
     {"W key 13 f0 m0", "W end 13 f0 m0", "W key 13 f0 m0", "W end 13 f4000 m0"}},
    {"buttons 3 and 4 reach registrations of keys 110 and 111; the bound action is looked up too",
     EWV,
     {"reg W 110 0", "reg V 200 0", "bind 111 200", "down 3 150 150", "up 3 150 150", "down 4 150 150",
      "up 4 150 150"},
     {"W key 110 f0 m0", "W end 110 f4000 m0", "V key 200 f0 m0", "V end 200 f4000 m0"}},
    {"the close key closes the dismissable popup first and is consumed",
     {E, {'P', 0, 300, 300, 100, 100, FR_STYLE_DISMISSABLE | FR_STYLE_POPUP}},
     {"focus E", "kd 9", "ku 9", "kd 9", "ku 9"},
     {"E focus 1", "P destroy", "E key 9 f0 m0", "E end 9 f4000 m0"}},
    {"focus: refused for a hidden frame; a frame that is hidden loses it",
     EWV,
     {"focus W", "show E 0", "focus E", "show W 0", "kd 13", "ku 13", "focus W"},
     {"W focus 1", "refused", "W focus 0", "refused"}},
    {"a handler of the focus loss that moves the focus keeps its choice",
     EWV,
     {"focus E", "onfocus E V", "focus W"},
     {"E focus 1", "E focus 0", "V focus 1"}},
    {"a modal frame takes the focus before its creation: what its creation focuses keeps it",
     EWV,
     {"focus E", "make M 10 C 0 focus", "kd 13", "ku 13", "destroy M", "kd 13", "ku 13"},
     {"E focus 1", "E focus 0", "C focus 1", "C key 13 f0 m0", "C end 13 f4000 m0", "C focus 0", "C destroy",
      "E focus 1", "M destroy", "E key 13 f0 m0", "E end 13 f4000 m0"}},
    {"a dismissable popup made in its dismissable parent's creation stays open",
     EWV,
     {"make P 28 Q 8", "key9", "key9", "key9"},
     {"Q destroy", "key9 1", "P destroy", "key9 1", "key9 0"}},
    {"a focus frame that is destroyed loses it; a modal frame restores none for a dead one",
     EWV,
     {"focus W", "destroy W", "kd 13", "ku 13", "focus E", "modal M", "destroy E", "destroy M", "kd 13", "ku 13"},
     {"W focus 1", "W focus 0", "W destroy", "E focus 1", "E focus 0", "E destroy", "M destroy"}},
};

class FrameKey : public CFrameKeyTest {};

TEST_F(FrameKey, EventSequencesGiveTheirMessageLogs) {
    for (const FrInputCase & c : CASES) {
        SCOPED_TRACE(c.name);
        // RunCase tears the fixture down and sets it up again, so a case starts without the
        // frames, bindings or log of the one before. The final TearDown by gtest matches the last
        // of these set-ups.
        RunCase(c.shapes, c.steps);
        // The whole log is compared, so an extra message fails a case as surely as a missing one.
        // EXPECT lets the remaining cases run.
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(FrameKey, ModifierFlagsMatchExactMasks) {
    struct Row {
        uint32_t flags;
        uint32_t masks;  // bit m: fires with modifier mask m
    };
    // Flags 2, 8 and 0x20 each ask for one modifier, masks 1, 2 and 4, so their expected bits are
    // 0x02, 0x04 and 0x10. Flags 0xA combine 2 and 8, which is mask 3 and so bit 0x08. Flags 0
    // fire only with nothing held, and flag 4 accepts all eight masks.
    const Row rows[] = {{0, 0x01}, {2, 0x02}, {8, 0x04}, {0x20, 0x10}, {0xA, 0x08}, {4, 0xFF}};
    for (const Row & row : rows) {
        for (uint32_t mask = 0; mask < 8; ++mask) {
            SCOPED_TRACE(testing::Message() << "flags " << row.flags << " mask " << mask);
            char flags[16];
            // The "reg" step reads its flags as hex: 0xA must be written as "a", since a decimal
            // "10" would be read as 16.
            std::snprintf(flags, sizeof(flags), "%x", row.flags);
            RunCase(EWV, {"reg W 13 " + std::string(flags),
                          "kd 13 " + std::to_string(mask), "ku 13 " + std::to_string(mask)});
            // A match logs two lines, the key and its end. No frame has the focus here, so without
            // a match there is nobody else to log the key.
            EXPECT_EQ(Log().size(), ((row.masks >> mask) & 1) ? 2u : 0u);
        }
    }
}

TEST_F(FrameKey, BindingsBroadcastAndFindKeys) {
    uint32_t seen = 0;
    // The hook is a lambda without captures, so it reaches the local counter through a static
    // pointer, which is set again on each run.
    static uint32_t * s_seen;
    s_seen = &seen;
    FrTestSetBroadcastHook([](uint32_t message, const void *) { *s_seen += message == FR_MSG_KEYS_CHANGED; });
    uint32_t table[FR_KEY_COUNT];
    FrGetKeyBindings(FR_KEY_COUNT, table);
    // Before any change a key is bound to the action of its own number.
    EXPECT_EQ(table[116], 116u);
    // Two keys share one action, so the search below has to go on after its first hit.
    table[20] = table[70] = 300;
    FrSetKeyBindings(FR_KEY_COUNT, table);
    EXPECT_EQ(seen, 1u);
    // The cursor is the key where the search starts, and a hit leaves it one past the key found:
    // 20 gives 21, the next call resumes there and finds 70, and a third finds nothing.
    uint32_t cursor = 0, key = 0;
    ASSERT_EQ(FrFindKeyForAction(300, &cursor, &key), 1);
    EXPECT_EQ(key, 20u);
    EXPECT_EQ(cursor, 21u);
    ASSERT_EQ(FrFindKeyForAction(300, &cursor, &key), 1);
    EXPECT_EQ(key, 70u);
    EXPECT_EQ(FrFindKeyForAction(300, &cursor, &key), 0);
    // Key 116 is still bound to action 116, so a search from 0 would find it. It fails only
    // because the cursor is already past that key.
    cursor = 117;
    EXPECT_EQ(FrFindKeyForAction(116, &cursor, &key), 0);
    // The largest cursor value must not wrap round to the start of the table.
    cursor = 0xFFFFFFFF;
    EXPECT_EQ(FrFindKeyForAction(116, &cursor, &key), 0);
    // The hook goes before the test ends, because s_seen points to a local variable.
    FrTestSetBroadcastHook(nullptr);
    // The count has to match the table exactly: one entry too few is refused here and a larger
    // count below.
    EXPECT_ASSERTS(FrSetKeyBindings(116, table));
    EXPECT_ASSERTS(FrGetKeyBindings(118, table));
}

// IME blocks in the layouts the IME layer posts; what the focus frame's handler saw.
struct ImeSeen {
    // Message numbers in order of arrival, including those of messages whose data is not kept.
    std::vector<uint32_t> messages;
    FrImeCompositionRecord composition{};
    // The record carries its text and clauses as pointers, so their contents are copied here and
    // below while the message is being handled.
    std::wstring           text;
    std::vector<uint32_t>  clauses;
    FrImeCandidateRecord   candidates{};
    std::wstring           secondCandidate;
    FrImeReadingRecord     reading{};
    wchar_t                readingSecond = 0;
    FrImeStateRecord       state{};
    FrImeCursorRecord      cursor{};
};
// Global because ImeProc is a plain function with no access to the test object. A test that uses
// it must reset it first.
ImeSeen g_ime;

void ImeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Relies on the input method messages having consecutive numbers from CANDIDATE_CHANGE to
    // COMPOSITION. Others, such as those sent when the frame is created, are passed on without
    // being recorded.
    if (msg->message >= FR_MSG_IME_CANDIDATE_CHANGE && msg->message <= FR_MSG_IME_COMPOSITION) {
        g_ime.messages.push_back(msg->message);
        switch (msg->message) {
        case FR_MSG_IME_COMPOSITION: {
            const auto & r = *reinterpret_cast<const FrImeCompositionRecord *>(data);
            g_ime.composition = r;
            g_ime.text.assign(r.text, r.units);
            // A clause is three words: start, end and attribute, so two clauses give six. When the
            // clause pointer is null, both ends of the range are null and the result is empty.
            g_ime.clauses.assign(r.clauses, r.clauses ? r.clauses + 3 * r.clauseCount : r.clauses);
            break;
        }
        case FR_MSG_IME_CANDIDATE_OPEN:
        case FR_MSG_IME_CANDIDATE_CHANGE:
            g_ime.candidates = *reinterpret_cast<const FrImeCandidateRecord *>(data);
            // The strings lie one after another, each with its terminator. The first is the single
            // letter x, so the second starts two units in.
            g_ime.secondCandidate = g_ime.candidates.strings + 2;
            break;
        case FR_MSG_IME_READING:
            g_ime.reading = *reinterpret_cast<const FrImeReadingRecord *>(data);
            // The reading text has the same layout: unit 0 is k, unit 1 its terminator and unit 2
            // the start of the second string.
            g_ime.readingSecond = g_ime.reading.text[2];
            break;
        case FR_MSG_IME_STATE: g_ime.state = *reinterpret_cast<const FrImeStateRecord *>(data); break;
        case FR_MSG_IME_COMPOSITION_CURSOR:
            g_ime.cursor = *reinterpret_cast<const FrImeCursorRecord *>(data);
            break;
        default: break;
        }
    }
    // Recorded messages go on to the default procedure as well, so the frame behaves like an
    // ordinary one.
    FrDefaultProc(msg, data, result);
}

// Builds an event block by placing the raw bytes of the header directly before those of the tail.
// The header type must therefore be plain data that can be copied with memcpy.
template <class T>
std::vector<uint8_t> Block(const T & header, const void * tail, size_t tailBytes) {
    std::vector<uint8_t> block(sizeof(T) + tailBytes);
    std::memcpy(block.data(), &header, sizeof(T));
    // The tail may be null when it has no bytes, and memcpy must not be given a null pointer even
    // for a size of zero.
    if (tailBytes)
        std::memcpy(block.data() + sizeof(T), tail, tailBytes);
    return block;
}

TEST_F(FrameKey, ImeEventsReachAnEligibleFocusFrame) {
    g_ime = {};
    // Created directly with ImeProc instead of through Build, so that the records themselves can
    // be examined and not just log lines.
    const FrameId edit = FrCreate(0, 0, 1, ImeProc, 0, nullptr);
    const wchar_t text[] = L"ab\u65E5\u672C";
    const ImeClause clauses[2] = {{0, 2, IME_ATTR_CONVERTED}, {2, 4, IME_ATTR_TARGET_CONVERTED}};
    // The text comes first, four two-byte units without a terminator, and the clauses follow at
    // byte 8.
    std::vector<uint8_t> tail(8 + sizeof(clauses));
    std::memcpy(tail.data(), text, 8);
    std::memcpy(tail.data() + 8, clauses, sizeof(clauses));
    // The last two fields are the byte sizes of text and clauses. The 8 text bytes must reach the
    // handler as 4 units.
    const ImeCompositionHeader composition{0, 1, 3, 4, 1, 0, 2, 8, sizeof(clauses)};
    const ImeCompositionHeader bare{0, 0, 0, 2, 0, 1, 0, 4, 0};
    // The literal holds x, a terminator, y, z and the closing terminator, and sizeof counts all
    // five units.
    const wchar_t candidates[] = L"x\0yz";
    const ImeCandidateHeader candidateHeader{0, 9, 0, 1, 2, 2, 2, sizeof(candidates)};
    const wchar_t readingText[] = {L'k', 0, L'a', 0};
    const ImeReadingHeader readingOpen{1, 2, -1, sizeof(readingText)};
    const ImeReadingHeader readingShut{0, 0, -1, 0};
    // Raises the same nine events each time, so the three runs below differ only in the state of
    // the focus frame.
    const auto raiseAll = [&] {
        RaiseBlock(EVT_IME_COMPOSITION, Block(composition, tail.data(), tail.size()));
        RaiseBlock(EVT_IME_CAND_OPENED, Block(candidateHeader, candidates, sizeof(candidates)));
        RaiseBlock(EVT_IME_CAND_CHANGED, Block(candidateHeader, candidates, sizeof(candidates)));
        RaiseBlock(EVT_IME_CAND_CLOSED, {});
        RaiseBlock(EVT_IME_READING, Block(readingOpen, readingText, sizeof(readingText)));
        // A reading whose first header word is 0 is delivered as a close message, just like the
        // closed event after it. That is why the expected list has one reading and two closes.
        RaiseBlock(EVT_IME_READING, Block(readingShut, nullptr, 0));
        RaiseBlock(EVT_IME_READING_CLOSED, {});
        // The position is sent as an unsigned word and has to come back as the signed value -5.
        RaiseWords(EVT_TEXT_SERVICES, uint32_t(-5), 6, 7);
        RaiseWords(EVT_IME_STATUS, 1, 2, 3);
    };
    raiseAll();
    EXPECT_TRUE(g_ime.messages.empty());  // no focus
    FrSetFocus(edit);
    FrEnable(edit, 0);
    raiseAll();
    EXPECT_TRUE(g_ime.messages.empty());  // not enabled
    // The focus is not set again: disabling the frame held the messages back, and enabling it is
    // enough for them to arrive.
    FrEnable(edit, 1);
    raiseAll();
    // One message for each event, in the order raised.
    const std::vector<uint32_t> expected = {FR_MSG_IME_COMPOSITION, FR_MSG_IME_CANDIDATE_OPEN,
                                            FR_MSG_IME_CANDIDATE_CHANGE, FR_MSG_IME_CANDIDATE_CLOSE,
                                            FR_MSG_IME_READING, FR_MSG_IME_READING_CLOSE, FR_MSG_IME_READING_CLOSE,
                                            FR_MSG_IME_COMPOSITION_CURSOR, FR_MSG_IME_STATE};
    EXPECT_EQ(g_ime.messages, expected);
    const FrImeCompositionRecord & r = g_ime.composition;
    EXPECT_EQ((std::vector<uint32_t>{r.selStart, r.selEnd, r.caret, r.composing, r.interim, r.units, r.clauseCount}),
              (std::vector<uint32_t>{1, 3, 4, 1, 0, 4, 2}));
    EXPECT_EQ(g_ime.text, std::wstring(text, 4));
    // Start, end and attribute of each clause in turn: 0 to 2 with attribute 2, then 2 to 4 with
    // attribute 1.
    EXPECT_EQ(g_ime.clauses, (std::vector<uint32_t>{0, 2, 2, 2, 4, 1}));
    // The opened and changed events write to the same field, so this is the record of the later
    // one.
    EXPECT_EQ(g_ime.candidates.header[1], 9u);
    EXPECT_EQ(g_ime.candidates.header[3], 1u);
    EXPECT_EQ(g_ime.secondCandidate, L"yz");
    EXPECT_EQ(g_ime.reading.header[1], 2u);
    EXPECT_EQ(g_ime.readingSecond, L'a');
    EXPECT_EQ(g_ime.cursor.x, -5);
    EXPECT_EQ(g_ime.cursor.flags, 7u);
    EXPECT_EQ(g_ime.state.detail, 2u);
    EXPECT_EQ(g_ime.state.state, 3u);
    // A composition without clause bytes gives no clause pointer.
    RaiseBlock(EVT_IME_COMPOSITION, Block(bare, text, 4));
    EXPECT_EQ(g_ime.composition.clauses, nullptr);
    // The bare block has 4 bytes of text, which is 2 units.
    EXPECT_EQ(g_ime.composition.units, 2u);
    EXPECT_EQ(g_ime.text, L"ab");
}

TEST_F(FrameKey, ImeStateIsStoredWithOrWithoutFocus) {
    // Static so that the hook, a lambda without captures, can reach it. It is cleared next because
    // its contents would survive a repeated run.
    static std::vector<FrInputModeRecord> s_modes;
    s_modes.clear();
    FrTestSetBroadcastHook([](uint32_t message, const void * record) {
        if (message == FR_MSG_INPUT_MODE)
            s_modes.push_back(*static_cast<const FrInputModeRecord *>(record));
    });
    // No frame has been given the focus, yet the change of mode must still be broadcast. The third
    // word is the mode.
    RaiseWords(EVT_IME_STATUS, 1, 0, 4);
    RaiseWords(EVT_IME_STATUS, 1, 0, 6);
    // The hook is removed before the checks, so a failing ASSERT cannot leave it installed for
    // later tests.
    FrTestSetBroadcastHook(nullptr);
    ASSERT_EQ(s_modes.size(), 2u);
    // Only the second record is checked, since the old mode of the first depends on the state
    // before this test. The second must start from the stored 4 and go to 6.
    EXPECT_EQ(s_modes[1].oldMode, 4u);
    EXPECT_EQ(s_modes[1].newMode, 6u);
}

// An application message as the event system raises it: its three header words, then its data.
// A header that counts more bytes than the record holds is cut to the record.
TEST_F(FrameKey, ApplicationMessagesReachSubscribersWithTheirHeaderAndData) {
    Build({E});
    FrSubscribeMessage(Id('E'), FR_MSG_SYSTEM_EVENT);
    FrSystemEventRecord seen{};
    std::string data;
    On(Id('E'), FR_MSG_SYSTEM_EVENT, [&](const FrameMsg *, uintptr_t record) {
        seen = *reinterpret_cast<const FrSystemEventRecord *>(record);
        // The bytes are copied inside the handler, using the length from the record and not a
        // terminator.
        data.assign(static_cast<const char *>(seen.data), seen.bytes);
    });
    struct Case {
        uint32_t    counted;
        uint32_t    bytes;
        const char *data;
    };
    // A count of 3 shortens the data to "cro", while 6 is cut back to the 5 bytes present. With
    // 0xFFFFFFFF, adding the 12 header bytes in 32 bits would wrap to 11, so a plain size
    // comparison could let it through.
    const Case cases[] = {{5, 5, "crown"}, {3, 3, "cro"}, {6, 5, "crown"}, {0xFFFFFFFF, 5, "crown"}};
    for (const Case & c : cases) {
        const EvtAppMessage header{45, 9, c.counted};
        // The block holds five data bytes in each case; only the count in the header changes.
        std::vector<uint8_t> block(sizeof header + 5);
        std::memcpy(block.data(), &header, sizeof header);
        std::memcpy(block.data() + sizeof header, "crown", 5);
        RaiseBlock(EVT_APP_MESSAGE, block);
        EXPECT_EQ(seen.messageId, 45u) << c.counted;
        EXPECT_EQ(seen.key, 9u) << c.counted;
        EXPECT_EQ(seen.bytes, c.bytes) << c.counted;
        EXPECT_EQ(data, c.data) << c.counted;
    }
}

TEST_F(FrameKey, MisuseIsAnAssertion) {
    // No frame was created with this id.
    EXPECT_ASSERTS(FrRegisterKeyAction(0xFFFF, 13, 0));
    EXPECT_ASSERTS(FrIsKeyToggled(4));
    // Key 116 is in range, as the bindings test shows, and 117 is the first number past it.
    EXPECT_ASSERTS(FrIsKeyDown(117));
}

} // namespace
