// Inside the button: its state record and the steps its procedure's files share.
#pragma once
#include "Engine/Controls/Buttons/CtlBtn.h"

#include <string>

namespace ICtlBtn {

constexpr uint32_t STATE_CHECKED = 0x1;
constexpr uint32_t STATE_FLASH = 0x2;
constexpr uint32_t STATE_PRESSED = 0x4;

constexpr uint32_t LAYER_IMAGE = 4;
constexpr uint32_t LAYER_CAPTION = 6;

struct CState {
    uint32_t        state = 0;
    // The text as set, followed by its terminator and decoded form once that arrived.
    std::wstring    text;
    // Where the shown caption starts in `text`; -1: none is shown.
    int32_t         labelStart = -1;
    HFrameImageList imageList = nullptr;
    uint32_t        imageEntry = 0;
    float           flashPeriod = 0;
    // The key the shown caption registered, 0 for none.
    uint32_t        hotkey = 0;
};

CState & StateOf(const FrameMsg * msg);

// A check box or radio button that draws its own square left of the caption.
bool IsBox(uint32_t style);
void Click(const FrameMsg * msg);

// The hot key of a caption: the letter or digit after its first underscore, upper-cased; 0 for none.
uint32_t HotkeyOf(const wchar_t caption[]);
void     RegisterHotkey(FrameId frame, CState & state);
void     ReleaseHotkey(FrameId frame, CState & state);

CtlBtnBoxMetrics BoxMetrics(FrameId frame);
void DrawContent(const FrameMsg * msg, const FrContentRecord & record);
// The framework's own background request; false for an explicit one, which goes on.
bool DrawBackground(const FrameMsg * msg, const FrBackgroundRecord & record);
void DrawCaption(FrameId frame, const CtlBtnCaption & caption);
void Measure(const FrameMsg * msg, const FrMeasureRecord & record);

} // namespace ICtlBtn
