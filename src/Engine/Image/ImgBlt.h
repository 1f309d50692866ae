// The converter registry and the conversion entries: every pixel conversion between images
// goes through one converter per (target, source, mode), or two through "ARGB 8888".
#pragma once
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgFmt.h"

using ImgBltMode = uint32_t;

enum : ImgBltMode {
    IMG_BLT_BLEND      = 1,  // blend the source over the target by the source alpha
    IMG_BLT_COLOR_ONLY = 2,  // keep the target's alpha
    IMG_BLT_ALPHA_ONLY = 4,  // keep the target's colour
};

// Edges in pixels or blocks; right and bottom exclusive.
struct ImgRect {
    uint32_t left, top, right, bottom;
};

// Most levels one conversion call takes.
constexpr uint32_t IMG_BLT_MAX_LEVELS = 12;

// A registered converter: a static object of its own class; it links itself into the
// registry when constructed and unlinks itself at exit.
class ImgBltConverter {
public:
    ImgBltConverter(ImgFormat target, ImgFormat source, ImgBltMode mode);
    virtual ~ImgBltConverter();
    ImgBltConverter(const ImgBltConverter &) = delete;
    ImgBltConverter & operator=(const ImgBltConverter &) = delete;

    // Converts a rectangle of `size` pixels (block formats: whole blocks); a pitch is the byte
    // distance between two rows of blocks. Palettes are 256 "ARGB 8888" words or null; the
    // lookup belongs to the target palette.
    virtual void Convert(uint8_t * dst, const uint32_t * dstPalette, const uint8_t * dstLookup, uint32_t dstPitch,
                         const uint8_t * src, const uint32_t * srcPalette, uint32_t srcPitch,
                         ImgSize size) const = 0;

    ImgFormat  target;
    ImgFormat  source;
    ImgBltMode mode;
    CHashLink  link;
};

// ((source << 3) | target) << 3 | mode.
uint32_t ImgBltHash(ImgFormat target, ImgFormat source, ImgBltMode mode);
// The registered converter of the triple, or null.
const ImgBltConverter * ImgBltFind(ImgFormat target, ImgFormat source, ImgBltMode mode);
// First is never null; second is null for a one-step conversion.
void ImgBltChooseConverters(ImgFormat target, ImgFormat source, ImgBltMode mode, bool samePalette,
                            const ImgBltConverter ** first, const ImgBltConverter ** second);
// The palette of a palettised format (a fatal assertion when missing); null for the others.
const uint32_t * ImgBltCheckPalette(ImgFormat format, const uint32_t * palette);
// Bytes of one row of blocks of each level.
void ImgBltCalcPitches(ImgFormat format, uint32_t width, uint32_t levels, uint32_t pitches[]);
// `given`, or the computed pitches stored in `own`.
const uint32_t * ImgBltPitchesOrOwn(const uint32_t * given, ImgFormat format, uint32_t width, uint32_t levels,
                                    uint32_t own[]);
// Converts levels 0 to levels - 1; `steps` (optional) receives 1 or 2.
void ImgBltConvert(uint8_t * const dstLevels[], const uint32_t * dstPalette, ImgFormat dstFormat,
                   const uint32_t * dstPitches, const uint8_t * const srcLevels[], const uint32_t * srcPalette,
                   ImgFormat srcFormat, const uint32_t * srcPitches, ImgSize size, uint32_t levels,
                   ImgBltMode mode, uint32_t * steps);
// Writes the source rectangle at (x, y) of level 0 and the matching rectangles of the lower
// levels; where those stop lining up with whole blocks they are rebuilt from the level above.
void ImgBltConvertRect(uint8_t * const dstLevels[], const uint32_t * dstPalette, ImgFormat dstFormat, uint32_t x,
                       uint32_t y, ImgSize dstSize, const uint32_t * dstPitches, const uint8_t * const srcLevels[],
                       const uint32_t * srcPalette, ImgFormat srcFormat, ImgRect srcRect, ImgSize srcSize,
                       const uint32_t * srcPitches, uint32_t levels, ImgBltMode mode, uint32_t * steps);
// Recomputes `blocks` of level n (n >= 1) from the region of level n - 1 above it.
void ImgBltRebuildRect(uint8_t * const levels[], ImgFormat format, ImgSize size, const uint32_t pitches[],
                       ImgSize block, uint32_t blockBytes, ImgRect blocks, uint32_t level);
