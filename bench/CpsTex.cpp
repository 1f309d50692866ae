// One player composite texture set (blit ids 0-2 at full resolution) built from cached pieces:
// the three empty composite textures, every piece of positions 0-6 of a profession fetched from
// the piece cache and blitted at its layout (skin pieces blended, detail pieces copied) and the
// tabard copied, sets per second, against GrTextureBltRect of the same rectangles from the same
// pieces in one prepared list into three empty textures (target 0.5x). The pieces are written
// into the model catalogue's archive (OV_BENCH_MODELS) under ids the catalogue does not use.
#include "BenchUtil.h"
#include "MdlBench.h"
#include "AgentView/Composite/CpsTex.h"
#include "Const/ConstView.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Image/ImgCalc.h"

#include <vector>

namespace {

constexpr uint32_t PROFESSION = 1, SEX = 0, POSITIONS = 7, TABARD_POSITION = 7;
constexpr uint32_t FIRST_PIECE = 4000000000u;  // far above the catalogue's ids
constexpr ImgBltMode SKIN_MODE = IMG_BLT_BLEND, COPY = 0;

// A piece of the composite texture's format and size with a gradient in it, as a DDS file.
bool WritePiece(uint32_t id, uint32_t blitId) {
    const auto format = ImgFormat(ConstGetCompositeValue2(blitId));
    const uint32_t * full = ConstGetCompositeRect(blitId);
    const ImgSize size = {full[0], full[1]};
    ImgBuffer * argb = GrImageAlloc(IMG_ARGB_8888, size, 0, nullptr);
    const uint32_t levels = ImgMemLevelCount(argb);
    for (uint32_t n = 0; n < levels; ++n) {
        const ImgSize s = ImgCalcLevelDims(size, n);
        auto * texels = reinterpret_cast<uint32_t *>(argb[n]);
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
                texels[y * s.width + x] = 0xFF000000u | (x * 255 / s.width) << 16 | (y * 255 / s.height) << 8 | id % 251;
    }
    ImgBuffer * encoded = GrImageAlloc(format, size, levels, nullptr);
    GrImageBlt(encoded, nullptr, format, argb, nullptr, IMG_ARGB_8888, size, levels, 0);
    TArray<uint8_t> bytes;
    bool written = GrImageEncode(&bytes, L"piece.dds", encoded, nullptr, format, size, levels);
    GrImageFree(encoded);
    GrImageFree(argb);
    uint32_t error = 0;
    HFile file = written ? FileOpenId(id, FILE_OPEN_WRITE, &error) : nullptr;
    written = file && FileWrite(file, bytes.Data(), bytes.Count());
    HandleCloseSafe(file);
    return written;
}

struct Piece {
    uint32_t   blitId, position, file;
    ImgBltMode mode;
};

struct Blit {
    uint32_t   blitId, x, y;
    HGrTexture source;
    ImgRect    rect;
    ImgBltMode mode;
};

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("CpsTexBlit", &exitCode))
        return exitCode;
    const uint32_t body = catalogue.IdOf("composite_body");
    if (!body)
        return std::printf("the catalogue lacks the composite body\n"), 1;
    std::vector<Piece> pieces;
    for (uint32_t position = 0; position < POSITIONS; ++position) {
        pieces.push_back({CPS_BLIT_SKIN, position, FIRST_PIECE + 4 * position, SKIN_MODE});
        pieces.push_back({CPS_BLIT_DETAIL, position, FIRST_PIECE + 4 * position + 2, COPY});
    }
    pieces.push_back({CPS_BLIT_TABARD, TABARD_POSITION, FIRST_PIECE + 4 * POSITIONS, COPY});
    for (const Piece & p : pieces)
        if (!WritePiece(p.file, p.blitId))
            return std::printf("piece %u not written\n", p.file), 1;
    GrTextureSetImmediateWork(false);
    // The cache holds every piece from here on; the reference blits the same textures.
    std::vector<HGrTexture> held;
    for (const Piece & p : pieces) {
        held.push_back(CpsCacheGetTexture(p.file, CPS_CACHE_ALTERNATE, nullptr));
        GrTextureComplete(GrTextureRefFromHandle(held.back()));
    }
    std::vector<Blit> list;
    for (size_t i = 0; i < pieces.size(); ++i) {
        uint32_t count = 0;
        const ConstCompositeRect * rects = ConstGetCompositeLayout(PROFESSION, SEX, pieces[i].blitId, pieces[i].position, &count);
        ConstCompositeRect bounds = {~0u, ~0u, 0, 0};
        for (uint32_t r = 0; r < count; ++r)
            bounds = {std::min(bounds.x0, rects[r].x0), std::min(bounds.y0, rects[r].y0),
                      std::max(bounds.x1, rects[r].x1), std::max(bounds.y1, rects[r].y1)};
        for (uint32_t r = 0; r < count; ++r)
            list.push_back({pieces[i].blitId, rects[r].x0, rects[r].y0, held[i],
                            {rects[r].x0 - bounds.x0, rects[r].y0 - bounds.y0, rects[r].x1 - bounds.x0,
                             rects[r].y1 - bounds.y0},
                            pieces[i].mode});
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(body, name);
    HModel model = ModelCreate(name, {0, 0, 0}, 0, nullptr);
    uint64_t sets = 0;
    BenchCompareRate("CpsTexBlit", 1, "sets/s",
        [&] {
            for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId) {
                HGrTexture texture = CpsTexCreate(blitId, 0, GR_TEXTURE_WRITABLE);
                ModelSetTexture(model, blitId, texture);
                HandleClose(texture);
            }
            for (const Piece & p : pieces) {
                HGrTexture piece = CpsCacheGetTexture(p.file, CPS_CACHE_ALTERNATE, nullptr);
                CpsTexBlit(model, piece, PROFESSION, SEX, p.blitId, p.position, 0, p.mode);
                HandleClose(piece);
            }
            ++sets;
        },
        [&] {
            HGrTexture targets[CPS_COMPOSITE_BLIT_IDS];
            for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId) {
                const uint32_t * size = ConstGetCompositeRect(blitId);
                targets[blitId] = GrTextureCreateEmpty(ImgFormat(ConstGetCompositeValue2(blitId)), {size[0], size[1]}, 0,
                                                       GR_TEXTURE_WRITABLE);
            }
            for (const Blit & b : list)
                GrTextureBltRect(targets[b.blitId], b.x, b.y, b.source, b.rect, 0, b.mode);
            for (HGrTexture target : targets)
                HandleClose(target);
        });
    const bool cached = CpsCacheCount() == pieces.size();
    HandleClose(model);
    for (HGrTexture texture : held)
        HandleClose(texture);
    CpsShutdown();
    return sets && cached ? 0 : 1;
}
