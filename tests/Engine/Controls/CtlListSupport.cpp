/*
 * Drives a list control through messages and records what it tells its parent. The host frame's
 * procedure turns each notification of a list into a line of text and then runs an optional hook;
 * both live at file scope because a frame procedure is a plain function without access to the
 * fixture. List must come first, as the other helpers send to the list it made last. Rows are
 * inserted with encoded texts, which Decode waits for before a test reads them or relies on them.
 */
#include "CtlListSupport.h"
#include "Text/Text.h"

#include <cstdio>

namespace {

constexpr TextId LITERAL_CARRIER = 8;

std::vector<std::string>              g_lines;
std::function<void(const FrNotify &)> g_onNotify;

// The notification's code decides which structure `data` points to, so a code whose record has
// another layout needs a case of its own. Codes without a case print their plain value.
std::string Line(const FrNotify & notify) {
    char line[96];
    switch (notify.code) {
    case CTL_LIST_NOTIFY_DOUBLE_CLICK: {
        const auto & r = *reinterpret_cast<const CtlListCellPoint *>(notify.data);
        std::snprintf(line, sizeof(line), "6 %d %d", r.row, r.column);
        break;
    }
    case CTL_LIST_NOTIFY_PRESS: {
        const auto & r = *reinterpret_cast<const CtlListPress *>(notify.data);
        std::snprintf(line, sizeof(line), "8 %d %d %d", r.row, r.column, r.value);
        break;
    }
    case CTL_LIST_NOTIFY_RELEASE:
    case CTL_LIST_NOTIFY_RIGHT_RELEASE:
        std::snprintf(line, sizeof(line), "%u %d", notify.code,
                      reinterpret_cast<const CtlListRowPoint *>(notify.data)->row);
        break;
    case CTL_LIST_NOTIFY_ENTER:
    case CTL_LIST_NOTIFY_LEAVE: {
        const auto & r = *reinterpret_cast<const CtlListHover *>(notify.data);
        std::snprintf(line, sizeof(line), "%u %d %d", notify.code, r.row, r.column);
        break;
    }
    // The conversion to a signed number lets a value of -1 print as -1.
    default: std::snprintf(line, sizeof(line), "%u %d", notify.code, int32_t(notify.value)); break;
    }
    return line;
}

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Leaves out the codes up to FR_NOTIFY_MOUSE and notifications from frames that are not
        // lists.
        if (notify.code > FR_NOTIFY_MOUSE && FrHasProc(notify.frame, CtlListProc)) {
            // Written before the hook runs, so the hook finds its own notification as the last
            // line. The hook may be empty, and calling an empty std::function throws.
            g_lines.push_back(Line(notify));
            if (g_onNotify)
                g_onNotify(notify);
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

// The text travels as the string parameter of a carrier text. The return value copies the encoded
// string up to its terminator, so it does not depend on the encoder's buffer.
std::wstring CtlListLiteral(const std::wstring & text) {
    return reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
}

void CCtlListTest::SetUp() {
    CCtlScrollTest::SetUp();
    m_strings = std::make_unique<CCtlTextStrings>();
    g_lines.clear();
    g_onNotify = nullptr;
    m_host = FrCreate(0, 0, 0, HostProc, 0, nullptr);
    FrSetPosition(m_host, {100, 100}, {600, 500});
}

void CCtlListTest::TearDown() {
    // A hook may refer to locals of the test body, which are gone by now. It is cleared first so
    // that notifications sent while the base tears down cannot reach it.
    g_onNotify = nullptr;
    CCtlScrollTest::TearDown();
    // Released last, the reverse of SetUp, so the strings outlast the base's teardown.
    m_strings.reset();
}

FrameId CCtlListTest::List(uint32_t style, const CtlListColumns * columns, Vec2 position, Vec2 size) {
    m_list = FrCreate(m_host, style, 1, CtlListProc, reinterpret_cast<uintptr_t>(columns), nullptr);
    FrSetPosition(m_list, position, size);
    return m_list;
}

void CCtlListTest::Row(const std::vector<std::wstring> & texts, uint32_t flags, int32_t at) {
    // When appending, the present row count is the index the new row will get; it is needed here
    // only for the cell values.
    const int32_t row = at < 0 ? Query(CTL_LIST_GET_ROWS) : at;
    // Filled completely before any pointer is taken: a later push_back could move the strings and
    // leave the descriptors pointing at freed memory.
    std::vector<std::wstring> encoded;
    for (const std::wstring & text : texts)
        encoded.push_back(CtlListLiteral(text));
    std::vector<CtlListCellDesc> descs(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        CtlListCellDesc & d = descs[i];
        d.mask = CTL_LIST_MASK_TEXT | CTL_LIST_MASK_FLAGS | CTL_LIST_MASK_VALUE | (at < 0 ? 0 : CTL_LIST_MASK_ROW);
        d.text = encoded[i].data();
        d.flags = flags;
        // Row 2, column 1 gets 201, so a value identifies its cell while there are at most 100
        // columns.
        d.value = 100 * row + int32_t(i);
        d.row = at;
    }
    // Only the array's address is sent, not its length, so `texts` must hold one entry for each
    // column of the list.
    FrSendMessage(m_list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(descs.data()), 0);
}

void CCtlListTest::Rows(int32_t count, uint32_t columns) {
    // The texts count from r0 on each call, while the values follow the rows already there: after
    // three rows, the next call's first cell reads r0c0 and has the value 300.
    for (int32_t r = 0; r < count; ++r) {
        std::vector<std::wstring> texts;
        for (uint32_t c = 0; c < columns; ++c)
            texts.push_back(L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c));
        Row(texts);
    }
}

void CCtlListTest::Decode() {
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Frame(16);
        return FrTestPendingTexts() == 0;
    }));
    // One more frame after the last text has arrived, so that the list can act on it.
    Frame(16);
}

CtlListCellRef CCtlListTest::Hit(float x, float y) {
    // The -2 is no cell index, so it shows when the list did not answer.
    CtlListHit hit{x, y, -2, -2};
    FrSendMessage(m_list, CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
    return {hit.row, hit.column};
}

Vec2 CCtlListTest::CellPoint(int32_t row, int32_t column) {
    Vec2 position, size;
    FrGetRect(m_list, &position, &size, nullptr, nullptr);
    // Scans from the top left, in steps of one through the middle of each unit, so the first hit
    // is the cell's upper-left corner. With a list at (10, 10), 100 high, a hit at (0.5, 99.5)
    // returns (12.5, 107.5) in the host. A cell needs a few units of width and height for that
    // point to stay inside it.
    for (float y = size.y - 0.5f; y > 0; y -= 1) {
        for (float x = 0.5f; x < size.x; x += 1) {
            const CtlListCellRef cell = Hit(x, y);
            if (cell.row == row && cell.column == column) {
                // A little inside the cell's upper-left part, away from its edges.
                return {position.x + x + 2, position.y + y - 2};
            }
        }
    }
    ADD_FAILURE() << "no cell " << row << " " << column;
    // The test goes on after the failure, so the point lies far outside the list and a click there
    // hits no cell.
    return {-1000, -1000};
}

int32_t CCtlListTest::Query(uint32_t message) {
    // Stays -99 if the message is not answered, which keeps that apart from a count of 0.
    int32_t value = -99;
    FrSendMessage(m_list, message, 0, reinterpret_cast<uintptr_t>(&value));
    return value;
}

std::wstring CCtlListTest::ReadText(int32_t row, int32_t column) {
    // The question mark survives if the list writes nothing, so an unanswered read differs from an
    // empty cell.
    wchar_t text[64] = L"?";
    CtlListCellDesc d{};
    d.mask = CTL_LIST_MASK_TEXT;
    d.row = row;
    d.column = uint32_t(column);
    d.text = text;
    d.textSize = 64;
    FrSendMessage(m_list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&d), 0);
    return text;
}

std::vector<std::string> & CCtlListTest::Lines() {
    return g_lines;
}

std::function<void(const FrNotify &)> & CCtlListTest::OnNotify() {
    return g_onNotify;
}
