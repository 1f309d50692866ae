// Small product controls many windows share: a collapsible group header, a divider line, a text
// that fades while the mouse is over a neighbour, a labelled statistic, the texts of styles 8
// and 3, a labelled edit and an animated selection ring.
#pragma once
#include "Engine/Frame/Frame.h"

#include <vector>

// Art files of the divider: bordered (style 0x2000), plain of style 0x1000, plain.
constexpr uint32_t UI_ART_DIVIDER_BORDERED = 294789;
constexpr uint32_t UI_ART_DIVIDER_PLAIN_B = 329728;
constexpr uint32_t UI_ART_DIVIDER_PLAIN = 143760;

// Styles: the divider's bordered and vertical variants; the group header without its button
// and with a text that takes no mouse input.
constexpr uint32_t UI_DIVIDER_BORDERED = 0x2000;
constexpr uint32_t UI_DIVIDER_VERTICAL = 0x4000;
constexpr uint32_t UI_DIVIDER_PLAIN_B = 0x1000;
constexpr uint32_t UI_GROUP_HEADER_FIXED = 0x1000;
constexpr uint32_t UI_GROUP_HEADER_TEXT_INERT = 0x2000;

// Group header: the creation parameter is the header text. Commands: 70 the open state (result
// word), 71 the text (result: std::wstring), 72 sets the open state, 73 sets the text.
constexpr uint32_t UI_GROUP_HEADER_GET_OPEN = 70;
constexpr uint32_t UI_GROUP_HEADER_GET_TEXT = 71;
constexpr uint32_t UI_GROUP_HEADER_SET_OPEN = 72;
constexpr uint32_t UI_GROUP_HEADER_SET_TEXT = 73;
// Children: the expand button and the text.
constexpr uint32_t UI_GROUP_HEADER_BUTTON = 0;
constexpr uint32_t UI_GROUP_HEADER_TEXT = 1;
// Notifications: opened (value 1) or closed (0); the text's decoded notification passed on.
constexpr uint32_t UI_GROUP_HEADER_TOGGLED = 6;
constexpr uint32_t UI_GROUP_HEADER_DECODED = 7;
void UiCtlGroupHeaderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

void UiCtlDividerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Shy text: command 78 names the sibling (by child id) whose hover fades the text.
constexpr uint32_t UI_TEXT_SHY_WATCH = 78;
constexpr float    UI_TEXT_SHY_FADED = 0.2f;
void UiCtlTextShyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Statistic: a label left and a value box right. Commands: 70 the label's text, 71 the value's
// text (encoded texts), 72 a signed number as the value.
constexpr uint32_t UI_STAT_SET_LABEL = 70;
constexpr uint32_t UI_STAT_SET_VALUE_TEXT = 71;
constexpr uint32_t UI_STAT_SET_NUMBER = 72;
constexpr uint32_t UI_STAT_LABEL = 0;
constexpr uint32_t UI_STAT_VALUE = 1;
// The value's texts: a number, and a negative number shown positive.
constexpr uint32_t UI_STAT_TEXT_NUMBER = 4;
constexpr uint32_t UI_STAT_TEXT_NEGATIVE = 5;
void UiCtlStatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Text style 8; with style 0x20000 half a line above and below.
void UiCtlStatTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Text style 3.
void UiCtlTextValue3Proc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Bullet: one shared two-entry image list; command 74 with a flag (non-zero: entry 0, else 1).
constexpr uint32_t UI_ART_BULLETS = 108147;
constexpr uint32_t UI_BULLET_SET = 74;
// Names CtlImageListProc as its base.
void UiCtlBulletProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Tooltip button: a product button (child 0) in a tooltip host; the creation parameter is the
// button's text. Commands from 70 up go to the button.
constexpr uint32_t UI_TIP_BUTTON_CHILD = 0;
// Names UiCtlTipProc as its base.
void UiCtlTipButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Labelled edit: a product edit (child 0) right of a label (child 1). Creation parameter: a
// UiCtlLabeledEditDesc. Commands 70-81 go to the edit; 82 answers the label's size (result: Vec2,
// measured unbounded); 83 sets the label's colour (data: a pointer to the ARGB word). The edit's
// notifications 6-11 are passed to the parent.
struct UiCtlLabeledEditDesc {
    uint32_t        editStyle;
    const wchar_t * label;
};
constexpr uint32_t UI_LABELED_EDIT_EDIT = 0;
constexpr uint32_t UI_LABELED_EDIT_LABEL = 1;
constexpr uint32_t UI_LABELED_EDIT_GET_LABEL_SIZE = 82;
constexpr uint32_t UI_LABELED_EDIT_SET_LABEL_COLOR = 83;
void UiCtlLabeledEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
Vec2 UiCtlLabeledEditGetLabelSize(FrameId frame);

// Animated selection ring: a band around the frame whose art runs round it (layer 9). Style
// 0x1000: a thinner, slower band.
constexpr uint32_t UI_ART_SELECTION_RING = 164397;
constexpr uint32_t UI_ANIM_SELECTION_THIN = 0x1000;
constexpr uint32_t UI_ANIM_SELECTION_LAYER = 9;
void UiCtlAnimSelectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// One ring's geoset over the unit square: ten vertices (x, y, z, u, v), outer then inner, and the
// shared index list; ring 0 takes v 0.5 to 1, ring 1 v 0 to 0.5.
constexpr uint32_t UI_ANIM_SELECTION_VERTICES = 10, UI_ANIM_SELECTION_INDEX_COUNT = 24;
extern const uint16_t UI_ANIM_SELECTION_INDICES[UI_ANIM_SELECTION_INDEX_COUNT];
std::vector<float> UiCtlAnimSelectionVertices(float band, uint32_t ring);
