// List control tests: lists under a host frame that writes each notification as a line, rows of
// literal texts decoded through the generator's string files, and mouse events raised through
// the event context as the scroll tests raise them.
#pragma once
#include "CtlScrollSupport.h"
#include "CtlTestSupport.h"
#include "Engine/Controls/Lists/CtlList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCtlListTest : public CCtlScrollTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A list under the host (at 100, 100; coordinates of steps are the host's) at `position`.
    FrameId List(uint32_t style, const CtlListColumns * columns, Vec2 position, Vec2 size);
    // A row of literal texts, one per column; `flags` for every cell, values 100 x row + column.
    void Row(const std::vector<std::wstring> & texts, uint32_t flags = 0, int32_t at = -1);
    void Rows(int32_t count, uint32_t columns);
    // Frames until no text waits for its string.
    void Decode();
    // A point of the host's client space over the cell, found through the list's hit test.
    Vec2 CellPoint(int32_t row, int32_t column);
    CtlListCellRef Hit(float x, float y);
    int32_t Query(uint32_t message);
    // The cell's decoded text as command 76 reads it.
    std::wstring ReadText(int32_t row, int32_t column = 0);

    // The host's lines: "17 ROW", "7 ROW", "6 ROW COL", "8 ROW COL VALUE", "10 ROW", "16 ROW",
    // "18 ROW COL", "19 ROW COL"; other codes "CODE VALUE".
    static std::vector<std::string> & Lines();
    // Runs after each notification is written.
    static std::function<void(const FrNotify &)> & OnNotify();

    FrameId m_list = 0;
    std::unique_ptr<CCtlTextStrings> m_strings;
};

// A literal text as an encoded string (the caller's copy).
std::wstring CtlListLiteral(const std::wstring & text);
