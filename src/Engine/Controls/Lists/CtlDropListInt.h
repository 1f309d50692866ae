// Inside the drop list: its state record and items, and what its files share.
#pragma once
#include "Engine/Controls/Lists/CtlDropList.h"

#include <memory>
#include <string>
#include <vector>

struct CtlDropListItem {
    uint32_t     textId = 0;
    int32_t      decodedStart = -1;
    int32_t      value = 0;
    std::wstring text;  // the given text, its terminator, then the decoded text
    uint32_t     enabled = 1;

    bool Decoded() const { return decodedStart >= 0; }
    const wchar_t * DecodedText() const { return text.c_str() + decodedStart; }
};

struct CtlDropListState {
    static constexpr uint32_t TYPED_MAX = 32;

    std::vector<std::unique_ptr<CtlDropListItem>> items;
    wchar_t             typed[TYPED_MAX] = {};
    uint32_t            typedLength = 0;
    float               popupHeight = 2000.0f;
    int32_t             selected = -1;
    CtlDropListSortProc sort = nullptr;

    int32_t Count() const { return int32_t(items.size()); }
    bool    IsItem(int32_t index) const { return index >= 0 && index < Count(); }
};

namespace ICtlDropList {

CtlDropListState & StateOf(const FrameMsg * msg);
// The pop-up (child 0), 0 when it is closed or going.
FrameId Popup(FrameId list);
void Open(FrameId list, CtlDropListState & state);
void Close(FrameId list);
void PlacePopup(FrameId list, const CtlDropListState & state, const FrLayoutRecord & record);
// The index becomes the selection: redraw, notification 6, and the open pop-up's row.
void Choose(FrameId list, CtlDropListState & state, int32_t index);
// The pop-up's row under a point of the drop list's client space, -1 when none.
int32_t PopupRowAt(FrameId list, Vec2 point);
// Keys and the mouse; true when the message was used and goes no further.
bool Key(const FrameMsg * msg, CtlDropListState & state, uint32_t key);
void MouseDown(const FrameMsg * msg, CtlDropListState & state, const FrMouseRecord & mouse);
void MouseMove(FrameId list, const FrMouseRecord & mouse);
void MouseUp(FrameId list, CtlDropListState & state, const FrMouseRecord & mouse);

} // namespace ICtlDropList
