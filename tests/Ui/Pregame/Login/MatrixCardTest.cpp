// The matrix-card page under a host that hears its notifications: the children in order, the
// grid's ids, labels and marks, the answer typed on the keypad and the keyboard up to the request's
// limit, sending, and the keypad's shuffle over many seeded layouts.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "Base/rtl/Rand.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/MatrixCard.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PAGE_ID = ACT_FR_LOGIN_CHILD_MATRIX;

class MatrixCardTest : public UiPregameFrameTest {
protected:
    void TearDown() override {
        if (FrIsValid(m_page))
            FrDestroy(m_page);
        UiPregameFrameTest::TearDown();
    }

    void Open(std::array<uint32_t, 3> challenge) {
        m_challenge = challenge;
        m_page = FrCreate(m_host, 0, PAGE_ID, MatrixCardProc, reinterpret_cast<uintptr_t>(m_challenge.data()),
                          L"MatrixCard");
        FrSetPosition(m_page, {0, 0}, {450, 420});
        Settle();
    }
    static void Settle() {
        for (int k = 0; k < 3; ++k) {
            Frames(0.1f);
            IFrame::LayoutPass();
        }
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_page, id); }
    FrameId Cell(uint32_t row, uint32_t column) const {
        return FrGetChild(FrGetChild(C(MATRIX_CARD_CHILD_GRID), MATRIX_CARD_GRID_LIST), row * 10 + column);
    }
    static uint32_t State(FrameId cell) {
        uint32_t state = 99;
        FrSendMessage(cell, MATRIX_CELL_GET_STATE, 0, reinterpret_cast<uintptr_t>(&state));
        return state;
    }
    // The cell's text once decoded.
    static std::wstring Shown(FrameId cell) {
        std::wstring text;
        CCtlTextStrings::TickUntil([&] {
            CtlTextGetString(FrGetChild(cell, 0), &text);
            return !text.empty();
        });
        return text;
    }
    void Key(uint32_t key) {
        FrNotifyParent(FrGetChild(C(MATRIX_CARD_CHILD_KEYPAD), key), CTL_BTN_CLICKED, 0, 0);
    }
    void Click(uint32_t button) { FrNotifyParent(C(button), CTL_BTN_CLICKED, 0, 0); }
    std::wstring Answer() const {
        wchar_t text[64] = {};
        CtlEditGetText(C(MATRIX_CARD_CHILD_ANSWER), 64, text);
        return text;
    }
    bool SendShown() const { return FrIsVisible(C(MATRIX_CARD_CHILD_SEND)) != 0; }

    FrameId                 m_page = 0;
    std::array<uint32_t, 3> m_challenge{};
    std::wstring            m_sent;
};

// The children in the page's order, send hidden; 100 cells with ids row * 10 + column in rows.
TEST_F(MatrixCardTest, ChildrenAndCells) {
    Open({3, 41, 77});
    std::vector<uint32_t> ids;
    for (FrameId c = FrGetRelative(m_page, 1, 0); c; c = FrGetRelative(m_page, 5, c))
        ids.push_back(FrGetChildId(c));
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 0, 2, 1, 4, 3, 6}));
    EXPECT_FALSE(SendShown());
    EXPECT_TRUE(FrIsVisible(C(MATRIX_CARD_CHILD_CANCEL)));
    const FrameId list = FrGetChild(C(MATRIX_CARD_CHILD_GRID), MATRIX_CARD_GRID_LIST);
    std::vector<uint32_t> cells;
    for (FrameId c = FrGetRelative(list, 1, 0); c; c = FrGetRelative(list, 5, c))
        cells.push_back(FrGetChildId(c));
    ASSERT_EQ(cells.size(), 100u);
    for (uint32_t k = 0; k < 100; ++k)
        EXPECT_EQ(cells[k], k);
    // Laid out ten to a row from the top, each a tenth of the 256-unit grid.
    Vec2 grid{}, at{}, size{};
    FrGetRect(C(MATRIX_CARD_CHILD_GRID), nullptr, &grid, nullptr, nullptr);
    EXPECT_EQ(grid.x, 256.0f);
    EXPECT_EQ(grid.y, 256.0f);
    for (uint32_t id : {0u, 9u, 37u, 90u, 99u}) {
        FrGetRect(Cell(id / 10, id % 10), &at, &size, nullptr, nullptr);
        EXPECT_NEAR(at.x, 25.6f * float(id % 10), 0.01f) << id;
        EXPECT_NEAR(at.y, 256 - 25.6f * float(id / 10 + 1), 0.01f) << id;
        EXPECT_NEAR(size.x, 25.6f, 0.01f);
    }
}

// Row digits and column letters; the challenge's cells marked 1, 2, 3 in its order.
TEST_F(MatrixCardTest, LabelsAndMarks) {
    struct Case {
        std::array<uint32_t, 3> challenge;
        uint32_t                cells[3][2];  // row, column
    };
    const Case cases[] = {{{0, 40, 80}, {{1, 1}, {5, 5}, {9, 9}}},
                          {{80, 8, 72}, {{9, 9}, {1, 9}, {9, 1}}},
                          {{3, 41, 77}, {{1, 4}, {5, 6}, {9, 6}}}};
    for (const Case & c : cases) {
        Open(c.challenge);
        for (uint32_t k = 1; k <= 9; ++k) {
            EXPECT_EQ(State(Cell(k, 0)), MATRIX_CELL_LABEL);
            EXPECT_EQ(Shown(Cell(k, 0)), std::wstring(1, wchar_t(L'0' + k)));
            EXPECT_EQ(State(Cell(0, k)), MATRIX_CELL_LABEL);
            EXPECT_EQ(Shown(Cell(0, k)), std::wstring(1, wchar_t(L'A' + k - 1)));
        }
        EXPECT_EQ(State(Cell(0, 0)), MATRIX_CELL_PLAIN);
        uint32_t marked = 0;
        for (uint32_t row = 1; row <= 9; ++row)
            for (uint32_t column = 1; column <= 9; ++column)
                marked += State(Cell(row, column)) == MATRIX_CELL_REQUESTED;
        EXPECT_EQ(marked, 3u);
        for (uint32_t j = 0; j < 3; ++j) {
            const FrameId cell = Cell(c.cells[j][0], c.cells[j][1]);
            EXPECT_EQ(State(cell), MATRIX_CELL_REQUESTED);
            EXPECT_EQ(Shown(cell), std::wstring(1, wchar_t(L'1' + j)));
        }
        FrDestroy(m_page);
    }
}

// The keypad and the keyboard both stop at the request's limit; key 10 clears; send shows exactly
// while there is an answer.
TEST_F(MatrixCardTest, AnswerStopsAtTheLimit) {
    Open({1, 2, 3});
    for (uint32_t k = 0; k < 12; ++k)
        Key(k % 10);
    EXPECT_EQ(Answer(), L"012345678");
    EXPECT_TRUE(SendShown());
    Key(MATRIX_KEYPAD_CLEAR);
    EXPECT_EQ(Answer(), L"");
    EXPECT_FALSE(SendShown());
    TypeInto(C(MATRIX_CARD_CHILD_ANSWER), L"98765432109");
    EXPECT_EQ(Answer(), L"987654321");
    EXPECT_TRUE(SendShown());
    Key(5);  // full: nothing more
    EXPECT_EQ(Answer(), L"987654321");
}

// Sending tells the parent the answer; a parent that takes the page away (the request went out)
// leaves it cleared with send hidden; one that keeps it shown keeps the answer.
TEST_F(MatrixCardTest, SendingAndCancelling) {
    Open({1, 2, 3});
    for (bool hides : {true, false}) {
        FrShow(m_page, 1);
        On(m_host, FR_MSG_CHILD_NOTIFY, [this, hides](const FrameMsg *, uintptr_t data) {
            const auto & n = *reinterpret_cast<const FrNotify *>(data);
            if (n.code > FR_NOTIFY_MOUSE)
                m_heard.push_back(n);
            if (n.code == MATRIX_CARD_SENT) {
                m_sent = reinterpret_cast<const wchar_t *>(n.data);
                if (hides)
                    FrShow(m_page, 0);
            }
        });
        TakeHeard();
        for (uint32_t key : {4u, 0u, 7u})
            Key(key);
        Click(MATRIX_CARD_CHILD_SEND);
        EXPECT_EQ(m_sent, L"407");
        EXPECT_EQ(Answer(), hides ? L"" : L"407");
        EXPECT_EQ(SendShown(), !hides);
        Key(MATRIX_KEYPAD_CLEAR);
    }
    TakeHeard();
    Click(MATRIX_CARD_CHILD_CANCEL);
    const std::vector<FrNotify> heard = TakeHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, MATRIX_CARD_CANCELLED);
    EXPECT_EQ(heard[0].value, 0u);
}

// Over 10,000 seeded layouts every digit lands in every slot but digit 9 in slot 9, which the
// card's shuffle never gives; the layouts differ and key 10 keeps its place.
TEST_F(MatrixCardTest, KeypadShuffle) {
    const uint32_t seed = 211130;
    std::printf("keypad seed %u\n", seed);
    Open({1, 2, 3});
    RandSeed(seed, seed);
    const FrameId keypad = C(MATRIX_CARD_CHILD_KEYPAD);
    Vec2 pad{}, clear{}, clearSize{};
    FrGetRect(keypad, nullptr, &pad, nullptr, nullptr);
    const Vec2 measured = FrMeasure(keypad, {0, 0});
    const float t = (measured.x - 96) / 2;
    EXPECT_NEAR(measured.y, 3 * t + 128, 0.01f);
    const float pitch = 32 + t;
    uint32_t seen[10][10] = {};
    std::set<std::vector<uint32_t>> layouts;
    std::set<std::pair<float, float>> clears;
    for (uint32_t run = 0; run < 10000; ++run) {
        FrInvalidateLayout(keypad);
        IFrame::LayoutPass();
        std::vector<uint32_t> slots;
        for (uint32_t digit = 0; digit < 10; ++digit) {
            Vec2 at{}, size{};
            FrGetRect(FrGetChild(keypad, digit), &at, &size, nullptr, nullptr);
            const long column = std::lround(at.x / pitch), row = std::lround((pad.y - at.y) / pitch) - 1;
            ASSERT_TRUE(column >= 0 && column < 3 && row >= 0 && row < 4) << at.x << " " << at.y;
            const uint32_t slot = uint32_t(row * 3 + column);
            ASSERT_LT(slot, 10u);
            ++seen[digit][slot];
            slots.push_back(slot);
            EXPECT_EQ(size.x, 32.0f);
        }
        ASSERT_EQ(std::set<uint32_t>(slots.begin(), slots.end()).size(), 10u) << "two keys in one slot";
        layouts.insert(slots);
        FrGetRect(FrGetChild(keypad, MATRIX_KEYPAD_CLEAR), &clear, &clearSize, nullptr, nullptr);
        clears.insert({clear.x, clear.y});
    }
    for (uint32_t digit = 0; digit < 10; ++digit)
        for (uint32_t slot = 0; slot < 10; ++slot)
            EXPECT_EQ(seen[digit][slot] > 0, digit != 9 || slot != 9) << digit << " in " << slot;
    std::printf("%zu different layouts of 10000\n", layouts.size());
    EXPECT_GT(layouts.size(), 5000u);
    EXPECT_EQ(clears.size(), 1u);
    EXPECT_NEAR(clear.x, pitch, 0.01f);
    EXPECT_NEAR(clear.y, pad.y - 4 * pitch, 0.01f);
    EXPECT_NEAR(clearSize.x, 64 + t, 0.01f);
}

} // namespace
