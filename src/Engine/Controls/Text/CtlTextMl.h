// The text mark-up language of flowing texts and its layout pass: tags and their parameters
// parsed afresh on every pass, runs of plain text and images handed to the caller's procedures.
// Mark-up comes from string files and servers: every fault in it is logged and skipped.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

struct HandleRec;

// Tag codes; a paired tag stays on the tag stack until closed.
constexpr uint32_t ML_TAG_PAIRED = 0x40000000;
constexpr uint32_t ML_TAG_CLOSE = 0x80000000;
enum : uint32_t {
    ML_TAG_BR = 0,
    ML_TAG_BRX = 1,
    ML_TAG_IMG = 2,
    ML_TAG_P = 3,
    ML_TAG_QUOTE = 4,
    ML_TAG_A = ML_TAG_PAIRED | 5,
    ML_TAG_B = ML_TAG_PAIRED | 6,
    ML_TAG_C = ML_TAG_PAIRED | 7,
    ML_TAG_FONT = ML_TAG_PAIRED | 8,
    ML_TAG_INDENT = ML_TAG_PAIRED | 9,
    ML_TAG_LI = ML_TAG_PAIRED | 10,
    ML_TAG_U = ML_TAG_PAIRED | 11,
    ML_TAG_S = ML_TAG_PAIRED | 12,
    ML_TAG_NONE = 13,
};

// Text effect bits the tags set.
constexpr uint32_t ML_EFFECT_BOLD = 0x1;
constexpr uint32_t ML_EFFECT_STRIKEOUT = 0x80;
constexpr uint32_t ML_EFFECT_UNDERLINE = 0x100;

// Units of a link text or a "text=" value, terminator included.
constexpr uint32_t ML_TEXT_UNITS = 128;

namespace CtlTextMl {

// Parameters by their bit in TagParam::given.
enum : uint32_t {
    PARAM_HALIGN,
    PARAM_ART_SIZE,
    PARAM_CONSUME_V,
    PARAM_FILE_ID,
    PARAM_COLOR,
    PARAM_SIZE,
    PARAM_HOVER_COLOR,
    PARAM_TEXT_FLOW,
    PARAM_VIEW_POS,
    PARAM_VIEW_SIZE,
    PARAM_VALUE,
    PARAM_TEXT,
    PARAM_COUNT,
};

// Image alignments.
enum : uint32_t { HALIGN_CENTER = 1, HALIGN_LEFT = 2, HALIGN_RIGHT = 3 };

// The parsed parameters of one tag; a field means something only when its bit is given.
struct TagParam {
    uint32_t given;
    float    artSize[2];
    uint32_t halign;
    uint32_t consumeV;
    uint32_t fileId;
    uint32_t textFlow;
    uint32_t color;
    float    size[2];
    uint32_t hoverColor;
    float    viewPos[2];
    float    viewSize[2];
    uint32_t value;
    wchar_t  text[ML_TEXT_UNITS];
};

// What the tags change. Text colour alpha 0 is the style's colour; text style -1 the frame's.
struct TextState {
    int32_t  linkId;
    uint32_t linkColor;
    uint32_t linkEffects;
    uint32_t hoverColor;
    uint32_t textColor;
    uint32_t effects;
    int32_t  textStyle;
    uint32_t indentLevel;
    uint32_t inLink;
    wchar_t  linkText[ML_TEXT_UNITS];
};

// Parameters after a tag name up to its ">" (or the terminator), which is returned.
const wchar_t * ConvertParamSeries(const wchar_t text[], TagParam * param);
// An unsigned value ("#RRGGBB", "@colour", "$style", "0x...", decimal): the position after it,
// or null (and -1) when invalid. `warnSeparator` logs a "," or "." right after a decimal.
const wchar_t * ConvertParamUnsigned(const wchar_t text[], uint32_t * value, bool warnSeparator);
// "(v, v)" with `count` unsigned values, ending at ")" or ">" (consumed) or the terminator:
// the position after it, or null.
const wchar_t * ConvertParamCoordinateFloat(const wchar_t text[], uint32_t count, float values[]);

// A text run: lays out up to *count units of `text` from the pen (offset from the run area's
// upper-left corner, y <= 0), wrapping at the area's right edge and stopping when no further
// line fits above its bottom; writes back the units consumed, the pen and the covered rectangle.
using TextRunProc = void (*)(const TextState & state, const FrRect & area, Vec2 * pen, FrRect * runRect,
                             uint32_t * count, const wchar_t text[], void * user);
// An image at `position` (lower-left) of `size`, showing the part of the artwork at `viewPos`
// of `viewSize`, in artwork pixels.
using ImageProc = void (*)(const TextState & state, HandleRec * material, Vec2 position, Vec2 size, Vec2 artSize,
                           Vec2 viewPos, Vec2 viewSize, void * user);

// The art of list bullets, shared by every pass.
struct BulletArt {
    HandleRec * material;
    Vec2        artSize;
    Vec2        viewPos;
    Vec2        viewSize;  // also the placed size
    Vec2        offset;
};
BulletArt & BulletArtRecord();

// Lays out a mark-up text in `rect` ({left, bottom, right, top}, y upwards) from `base`.
// `images` are the materials "<img=N>" names (the caller's); without an image procedure images
// and bullets are parsed but not placed. `bounds` (may be null) receives the union of what was
// laid out, all 0 for nothing. One pass at a time: a procedure must not start another.
void Markup(const TextState & base, const FrRect & rect, float defaultLineHeight, FrRect * bounds,
            const wchar_t text[], HandleRec * const images[], uint32_t imageCount, ImageProc imageProc,
            TextRunProc textProc, void * user);

// The "<img>" step: places the image in `area` at the pen, narrows the area, writes the
// image's rectangle; false when nothing was placed. `tagText` is the tag for messages.
bool MarkupTagImage(const TagParam & param, const TextState & state, FrRect * area, Vec2 pen, FrRect * runRect,
                    HandleRec * const images[], uint32_t imageCount, const wchar_t tagText[], ImageProc imageProc,
                    void * user);

} // namespace CtlTextMl
