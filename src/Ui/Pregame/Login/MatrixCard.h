// The matrix-card page of the login frame: the card's grid with the three cells the server asks
// for marked in their order, a keypad whose digits change places on every layout, and the answer.
#pragma once
#include "Engine/Frame/Frame.h"

// The page's children.
enum : uint32_t {
    MATRIX_CARD_CHILD_TITLE = 0,
    MATRIX_CARD_CHILD_CANCEL = 1,
    MATRIX_CARD_CHILD_SEND = 2,
    MATRIX_CARD_CHILD_ANSWER = 3,
    MATRIX_CARD_CHILD_PROMPT = 4,
    MATRIX_CARD_CHILD_GRID = 5,
    MATRIX_CARD_CHILD_KEYPAD = 6,
};

// Notifications to the parent: sent (data: the answer text), cancelled.
constexpr uint32_t MATRIX_CARD_CANCELLED = 6;
constexpr uint32_t MATRIX_CARD_SENT = 7;

// The card: 9 rows of 9 cells; the challenge names three of them.
constexpr uint32_t MATRIX_CARD_SIDE = 9;
constexpr uint32_t MATRIX_CARD_CELLS = MATRIX_CARD_SIDE * MATRIX_CARD_SIDE;
constexpr uint32_t MATRIX_CARD_CHALLENGE = 3;
// The answer's longest text: what the request carries.
constexpr uint32_t MATRIX_CARD_ANSWER_UNITS = 9;

// The grid: its child 0 is a list of cell items with ids row * 10 + column over rows and columns
// 0-9 (row 0 the column letters, column 0 the row digits).
constexpr uint32_t MATRIX_CARD_GRID_LIST = 0;
constexpr uint32_t MATRIX_CARD_GRID_SIDE = 10;
// Cell states and the grid's messages to its cells (data: the character).
enum : uint32_t { MATRIX_CELL_PLAIN, MATRIX_CELL_LABEL, MATRIX_CELL_REQUESTED };
constexpr uint32_t MATRIX_CELL_SHOW_LABEL = 70;
constexpr uint32_t MATRIX_CELL_SHOW_MARK = 71;
// Asks a cell its state (result: uint32_t).
constexpr uint32_t MATRIX_CELL_GET_STATE = 72;
constexpr uint32_t MATRIX_CELL_COLORS[] = {0, 0x7F0000FF, 0x7F00FF00};
// The cells' border art.
constexpr uint32_t MATRIX_CARD_ART_BORDER = 282827;

// The keypad: keys 0-9 type their digit, key 10 clears. Its notifications: a digit (code 6,
// value the digit), clear (code 7, value 10).
constexpr uint32_t MATRIX_KEYPAD_KEYS = 11;
constexpr uint32_t MATRIX_KEYPAD_CLEAR = 10;
constexpr uint32_t MATRIX_KEYPAD_DIGIT = 6;
constexpr uint32_t MATRIX_KEYPAD_CLEARED = 7;

// The grid (parameter: the three challenge cells) and its cells; the keypad.
void MatrixCardGridProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void MatrixCellProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void MatrixCardKeypadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
