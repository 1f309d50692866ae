// Tabards: a pattern in the background or team colour, then the shape, the finish and the
// emblem, each coloured on a copy and laid over.
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Const/ConstColor.h"
#include "Const/ConstWorld.h"

namespace ICpsTabard {

// Draws a tabard into a writable texture from a guild's record, a team colour or both. The record
// is checked before any pixel changes, then the layers go on from bottom to top: pattern, shape,
// finish, emblem. Each later layer is blended over what is already there, so the order decides
// what covers what. A team colour replaces the background and shape colours, while finish and
// emblem keep their own.
constexpr uint32_t TABARD_COLOR_VALUES = 16 * 16;  // packed hue and shade
constexpr uint32_t FINISHES = 13;
constexpr uint32_t FULL_WIDTH = 256;
// Whole-number division makes this 42 * 4 - 64 = 104 at full width; half resolution shifts it to
// 52.
constexpr uint32_t EMBLEM_X = FULL_WIDTH / 6 * 4 - 64;
constexpr float SHAPE_DARKER = 0.25f;
constexpr ImgBltMode MODE_COPY = 0, MODE_ALPHA = IMG_BLT_ALPHA_ONLY, MODE_OVER_ALPHA = IMG_BLT_BLEND | IMG_BLT_ALPHA_ONLY,
                     MODE_OVER_COLOUR = IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY;

const ConstColorTransform FINISH_PRESETS[FINISHES] = {
    {0.15f, 0.6f, 0.0f, 0.0f, 1.0f},  {0.15f, 1.0f, 0.8f, 0.65f, 1.0f}, {0.15f, 1.0f, 0.6f, 0.9f, 0.4f},
    {0.15f, 0.9f, 0.0f, 0.9f, 0.35f}, {0.15f, 1.0f, 3.8f, 0.8f, 0.5f},  {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
    {0.15f, 0.5f, 5.0f, 1.0f, 0.2f},  {0.15f, 1.0f, 0.5f, 0.8f, 0.7f},  {0.15f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.3f, 0.8f, 0.0f, 0.0f, 1.0f},   {0.15f, 1.0f, 5.8f, 0.7f, 0.6f},  {0.3f, 1.0f, 0.0f, 0.0f, 1.0f},
    {0.9f, 1.0f, 2.8f, 0.9f, 1.0f},
};

void Adjust(HGrTexture texture, const ConstColorTransform & c) {
    GrTextureAdjustColor(texture, c.offset, c.scale, c.hue, c.saturation, c.lightness);
}

// The record comes from the server: a value beyond its table refuses the whole tabard.
bool Valid(const CpsTabardRecord & r) {
    return r.pattern < ConstGetTabardPatternCount() && r.shape < ConstGetTabardShapeCount() &&
           r.emblem < ConstGetTabardEmblemCount() && r.finish <= FINISHES && r.background < TABARD_COLOR_VALUES &&
           r.shapeColor < TABARD_COLOR_VALUES && r.emblemColor < TABARD_COLOR_VALUES;
}

// A file's picture laid over the tabard at (x, y): blended into its alpha, coloured on a copy,
// unpacked and blended into its colour.
void Overlay(HGrTexture tabard, uint32_t x, uint32_t y, uint32_t file, uint32_t mode, const ConstColorTransform & c) {
    HGrTexture source = CpsCacheGetTexture(file, mode, nullptr);
    HGrTexture copy = GrTextureAddHandle(source);
    GrTextureBlt(tabard, x, y, copy, MODE_OVER_ALPHA);
    Adjust(copy, c);
    GrTextureUnpack(copy, 1);
    GrTextureBlt(tabard, x, y, copy, MODE_OVER_COLOUR);
    HandleClose(copy);
    HandleClose(source);
}

} // namespace ICpsTabard

using namespace ICpsTabard;

HGrTexture CpsCreateTabardTexture(uint32_t resolution) {
    return CpsTexCreate(CPS_BLIT_TABARD, resolution, GR_TEXTURE_WRITABLE);
}

// Needs a record, a team colour or both. A refused record returns false with the texture
// untouched. Without a record only pattern 0 in the team colour is drawn.
bool CpsDrawTabard(HGrTexture texture, uint32_t resolution, const CpsTabardRecord * record, uint32_t teamColor) {
    ASSERT(texture);
    ASSERT(record || teamColor);
    ASSERT(resolution <= 1);
    if (record && !Valid(*record)) {
        LogPrintA(LOG_LEVEL_ERROR,
                  "Tabard refused: pattern %u, shape %u, emblem %u, finish %u or colours %u, %u, %u out of range",
                  record->pattern, record->shape, record->emblem, record->finish, record->background,
                  record->shapeColor, record->emblemColor);
        return false;
    }
    const uint32_t mode = resolution ? CPS_CACHE_HALF | CPS_CACHE_ALTERNATE : 0;
    const FileId * pattern = ConstGetTabardPatternFiles(record ? record->pattern : 0);
    HGrTexture base = CpsCacheGetTexture(pattern[0], mode, nullptr);
    GrTextureBlt(texture, 0, 0, base, MODE_COPY);
    // The record is read only when there is no team colour, and the assertion above guarantees
    // that it exists then.
    Adjust(texture, teamColor ? ConstGetTeamColorRecord(teamColor) : ConstGetTabardColorPacked(record->background));
    // Shape 0 means no shape. Otherwise the pattern's picture gets the shape's alpha, is coloured,
    // and is blended in where that alpha lets it through.
    if (record && record->shape) {
        HGrTexture copy = GrTextureAddHandle(base);
        HGrTexture shape = CpsCacheGetTexture(ConstGetTabardShapeFile(record->shape), mode, nullptr);
        GrTextureBlt(copy, 0, 0, shape, MODE_ALPHA);
        ConstColorTransform c = ConstGetTabardColorPacked(record->shapeColor);
        if (teamColor) {
            c = ConstGetTeamColorRecord(teamColor);
            // Background and shape share the team colour, so the shape is darkened to remain
            // visible against it.
            c.offset -= SHAPE_DARKER;
        }
        Adjust(copy, c);
        GrTextureBlt(texture, 0, 0, copy, MODE_OVER_COLOUR);
        HandleClose(shape);
        HandleClose(copy);
    }
    HandleClose(base);
    if (!record)
        return true;
    // Finish 1 uses preset 0 and finish 13 the last one, 12; the range check keeps the index
    // inside the table.
    if (record->finish)
        Overlay(texture, 0, 0, pattern[1], mode, FINISH_PRESETS[record->finish - 1]);
    // Emblem 0 means none. Positions are given at full size, so the shift must follow the
    // resolution of the target.
    if (record->emblem)
        Overlay(texture, EMBLEM_X >> resolution, 0, ConstGetTabardEmblemFile(record->emblem), mode,
                ConstGetTabardColorPacked(record->emblemColor));
    return true;
}
