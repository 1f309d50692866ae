// Inside the font modules: fonts with their ranges, the glyph walk that measuring and drawing
// share, and the page cache.
#pragma once
#include "Base/rtl/List.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Image/FntHash.h"
#include "Engine/Image/FntPen.h"
#include "Engine/Image/ImgMem.h"

#include <span>
#include <string>
#include <vector>

class CIGrTextureRef;

extern const uint8_t  GR_FONT_BUILTIN_GLYPHS[];
extern const uint32_t GR_FONT_BUILTIN_BYTES;

enum GrFontRangeState : uint32_t {
    GR_RANGE_LOADED   = 0,
    GR_RANGE_FAILED   = 1,  // never retried
    GR_RANGE_DECLARED = 2,
    GR_RANGE_BUILT_IN = 3,  // never released
    GR_RANGE_RELEASED = 4,
};

struct GrFontDesc {
    uint32_t flags;
    uint8_t  t0;
    uint8_t  t1;
    uint8_t  e0;
    uint8_t  e1;
    uint32_t letterSpacing;
    uint32_t spaceWidth;
    uint32_t kerningThreshold;
};

struct GrFontRange {
    uint32_t             state;
    std::wstring         name;
    uint16_t             first;
    uint16_t             end;  // exclusive
    uint32_t             lastUse;
    std::vector<uint8_t>     bytes;  // the file's bytes once read
    std::span<const uint8_t> data;   // the glyphs: `bytes`, or the program's own
    FntHash              glyphs;
};

class CIGrFont : public CRefCounted {
public:
    CIGrFont(const GrFontDesc & desc, GrFontMetrics metrics);
    ~CIGrFont() override;

    bool                     styleDirty = true;
    uint32_t                 serial;
    // Indices into `ranges`; NONE when unset.
    uint32_t                 recent = NONE;
    uint32_t                 before = NONE;
    GrFontMetrics            metrics;
    GrFontDesc               desc;
    std::vector<GrFontRange> ranges;
    CListLink                link;

    static constexpr uint32_t NONE = 0xffffffff;
};

// Where a glyph lies: the record and the range data it decodes from.
struct GrFontGlyphRef {
    const FntGlyph *          glyph;
    std::span<const uint8_t>  data;
};

// One step of the walk along a line, as measuring does it.
struct GrFontWalk {
    FntPen   pen;
    uint32_t width = 0;
    bool     accelPending = false;
    bool     previousProfiled = true;
    uint32_t spacing = 0;    // letter spacing, plus 1 for bold
    uint32_t boldExtra = 0;
};

enum GrFontStepKind : uint32_t {
    GR_STEP_ACCEL,  // an accelerator mark: counted, nothing drawn
    GR_STEP_GLYPH,
    GR_STEP_SPACE,
};

struct GrFontStep {
    GrFontStepKind kind;
    uint32_t       x;            // where the glyph or space starts
    GrFontGlyphRef glyph;        // GR_STEP_GLYPH only
    bool           accelerated;  // an accelerator mark came just before
};

namespace IGrFont {

CIGrFont * Resolve(HGrFont font);
// Every font, in creation order.
TList<CIGrFont> & Fonts();
// The millisecond time of the last upkeep.
uint32_t   Clock();

// Walks range data: glyph i under code first + i; `count` glyphs found. False (the table left
// partly filled) when a glyph is damaged or runs past the data, or a code would reach `end`.
bool       WalkRange(std::span<const uint8_t> data, uint32_t first, uint32_t end, uint32_t rangeIndex,
                     FntHash * glyphs, uint32_t * count);
// The glyph of a code, reading its range first when needed; null glyph for none.
GrFontGlyphRef Lookup(CIGrFont * font, uint32_t code);
// Applies the description's rules when the font changed since.
void       PrepareStyle(CIGrFont * font);
// Starts a walk at pixel x with the spacing of the flags.
void       WalkStart(const CIGrFont & font, uint32_t flags, uint32_t x, GrFontWalk * walk);
// One character; the walk's width is the line's right extent after it.
GrFontStep WalkStep(CIGrFont * font, GrFontWalk * walk, wchar_t c, uint32_t flags);
// Count of characters and the pixel width of what fits `maxPixels`.
uint32_t   MeasurePixels(CIGrFont * font, const wchar_t text[], uint32_t length, uint64_t maxPixels, uint32_t flags,
                         uint32_t * width);

// Page cache: one reference per font.
void       PageCacheAddRef();
void       PageCacheRelease();
uint32_t   PageCount();
// Places a one-level "ARGB 4444" image; the reference record of its rectangle, with one reference.
CIGrTextureRef * PagePlace(const ImgBuffer * image, ImgSize imageSize, ImgSize placed, uint32_t * x, uint32_t * y);

// Build counters for the frequency check.
void       CountBuild();

} // namespace IGrFont
