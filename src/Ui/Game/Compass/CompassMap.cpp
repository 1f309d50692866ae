// The compass's terrain disc. Coordinates are map pixels (96 world units, row 0 at the map's
// top); every copy works on whole 4 x 4 blocks, so region, tile and minimap offsets stay multiples
// of 4 (a world-map region's corner is taken down to one).
#include "Ui/Game/Compass/CompassMap.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstWorld.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapNav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ICompassMap {
namespace {

// Keeps a 128 x 128 pixel window of the terrain in m_data and shows it on a disc model whose
// texture transform follows the centre and orientation. Update works out which map pixels are
// needed, Rebuild fills the parts the buffer lacks, and Fill takes them from the minimap, the
// world tiles or the fallback pattern. A map pixel's place in the buffer is its coordinate modulo
// 128, so pixels that stay in view never move. The map's data is read at the first Update with
// finite input, so one object serves one map.
constexpr float    UNITS_PER_PIXEL = 96.0f;
// The held region has its edges on multiples of 32 pixels, so small moves of the centre stay
// inside it and need no new texture.
constexpr int32_t  REGION_STEP = 32;
constexpr int32_t  SIZE = int32_t(COMPASS_MAP_SIZE);
constexpr int32_t  BLOCKS = SIZE / 4;
constexpr uint32_t BLOCK_BYTES = 8;
constexpr uint32_t TILE_SIDE = 512;
constexpr uint32_t TILE_SLOTS = 4;
constexpr FileId   FALLBACK_FILE = 9153;
constexpr uint32_t DISC_SEGMENTS = 16, DISC_LAYER = 6, CONTENT_LAYER = 4;
constexpr uint32_t BLACK = 0xFF000000, MATERIAL_FLAGS = 992;
constexpr uint32_t TEXTURE_FLAGS = 16, OP = 0, STAGE_FLAGS = 3584, SORT = 0;
constexpr int32_t  TEXTURE_TRANSFORM = 0;
// Beyond this a centre says nothing the map could show; it only keeps the pixel sums in range.
constexpr double   FAR_PIXELS = 1 << 24;

// Map pixels, right and bottom exclusive.
struct PixelRect {
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

PixelRect Intersect(const PixelRect & a, const PixelRect & b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rounds down for negative values too, where plain division would round towards zero: FloorTo(-1,
// 32) is -((1 + 31) / 32) * 32 = -32.
int32_t FloorTo(int32_t value, int32_t step) {
    return value >= 0 ? value / step * step : -((-value + step - 1) / step) * step;
}

// The C++ remainder takes the sign of the value, so a negative one is lifted: Wrap(-1, 32) is -1 +
// 32 = 31.
int32_t Wrap(int32_t value, int32_t modulus) {
    const int32_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// A DXT1 image of whole blocks that repeats: block (x, y) is block (x mod wide, y mod high).
struct Blocks {
    ImgBuffer * image = nullptr;  // level table, freed by the owner
    int32_t     wide = 0, high = 0;
    const uint8_t * Block(int32_t x, int32_t y) const {
        return image[0] + (size_t(Wrap(y, high)) * size_t(wide) + size_t(Wrap(x, wide))) * BLOCK_BYTES;
    }
};

void FreeBlocks(Blocks * blocks) {
    if (blocks->image)
        GrImageFree(blocks->image);
    *blocks = {};
}

// x and y name the tile even when blocks is empty, so a tile without a file is remembered as such
// while it holds the slot. The stamp 0 of an unused slot is below the first rebuild's 1, so unused
// slots are taken first.
struct TileSlot {
    int32_t  x = -1, y = -1;
    Blocks   blocks;  // none for a tile that has no file
    uint32_t stamp = 0;
};

bool PowerOfTwo(uint32_t n) {
    return n && !(n & (n - 1));
}

// The file as DXT1 of one level; nothing when it does not load.
bool LoadDxt1(const wchar_t name[], ImgBuffer ** image, ImgSize * size) {
    ImgFormat format = 0;
    uint32_t levels = 0;
    ImgBuffer * loaded = nullptr;
    if (!GrImageLoadFile(name, &loaded, nullptr, &format, size, &levels))
        return false;
    // A DXT1 file is handed over as loaded. Any other format is converted into a new image and the
    // loaded one freed, so either way the caller owns exactly one image.
    if (format == IMG_DXT1) {
        *image = loaded;
        return true;
    }
    LogPrintA(LOG_LEVEL_INFO, "Converting world minimap texture to DXT1.\n");
    *image = GrImageAlloc(IMG_DXT1, *size, 1, nullptr);
    GrImageBlt(*image, nullptr, IMG_DXT1, loaded, nullptr, format, *size, 1, 0);
    GrImageFree(loaded);
    return true;
}

} // namespace
} // namespace ICompassMap

class CCompassMap {
public:
    // The disc starts out plain black; MakeTexture replaces its material at the first rebuild. Its
    // radius is given for a compass whose side is 1, and SetRect scales that to the frame.
    explicit CCompassMap(const FrRect & rect) {
        using namespace ICompassMap;
        HGrMaterial black = GrBuildSolidMaterialEx(BLACK, MATERIAL_FLAGS, 0);
        m_disc = GrBuildFan({0, 0, 0}, DISC_SEGMENTS, COMPASS_RING, 0, black);
        HandleClose(black);
        GrModelSetLayer(m_disc, DISC_LAYER);
        SetRect(rect);
    }
    ~CCompassMap() {
        using namespace ICompassMap;
        for (TileSlot & slot : m_tiles)
            FreeBlocks(&slot.blocks);
        FreeBlocks(&m_minimap);
        FreeBlocks(&m_fallback);
        HandleClose(m_disc);
    }
    CCompassMap(const CCompassMap &) = delete;
    CCompassMap & operator=(const CCompassMap &) = delete;

    void SetRect(const FrRect & rect) {
        const float side = std::min(rect.x1 - rect.x0, rect.y1 - rect.y0);
        GrMatrix4x3 place{};
        GrMatrixFromRows(&place, {side, 0, 0, (rect.x0 + rect.x1) / 2}, {0, side, 0, (rect.y0 + rect.y1) / 2},
                         {0, 0, side, 0});
        GrModelSetTransforms(m_disc, 0, 1, &place);
    }

    void AddRecords(FrameId frame, uint32_t layers) const {
        if (layers & 1u << ICompassMap::CONTENT_LAYER)
            FrAddLayerRecords(frame, ICompassMap::CONTENT_LAYER, 1, &m_disc);
    }

    void Update(Vec2 centre, Vec2 r) {
        using namespace ICompassMap;
        // Input that is not finite leaves the last picture standing; the casts to int32_t below
        // need real numbers.
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(r.x) || !std::isfinite(r.y))
            return;
        if (m_data.empty())
            Start();
        // a counts pixels from the map's left edge and b from its top, hence maxY minus y: a
        // centre 960 units below maxY gives b = 10.
        const double a = std::clamp((double(centre.x) - m_rect.minX) / UNITS_PER_PIXEL, -FAR_PIXELS, FAR_PIXELS);
        const double b = std::clamp((double(m_rect.maxY) - centre.y) / UNITS_PER_PIXEL, -FAR_PIXELS, FAR_PIXELS);
        const double reach = COMPASS_RANGE / UNITS_PER_PIXEL;
        // Edges are rounded outwards: if a - reach is 10.4 and a + reach is 70.2, x0 is
        // FloorTo(10, 32) = 0 and x1 is FloorTo(71 + 31, 32) = 96.
        const PixelRect needed{FloorTo(int32_t(std::floor(a - reach)), REGION_STEP),
                               FloorTo(int32_t(std::floor(b - reach)), REGION_STEP),
                               FloorTo(int32_t(std::ceil(a + reach)) + REGION_STEP - 1, REGION_STEP),
                               FloorTo(int32_t(std::ceil(b + reach)) + REGION_STEP - 1, REGION_STEP)};
        Rebuild(needed);
        const float texels = float(SIZE) * UNITS_PER_PIXEL;
        // No wrap is needed because the texture repeats: pixel 300 gives 300 / 128 = 2.34375, and
        // the fraction .34375 is pixel 44, which is also where Copy puts it.
        const float u0 = float(a / SIZE), v0 = float(b / SIZE);
        // GrModelSetTextureTransform is given no matrix, so the new one has to be on the texture
        // stack when it is called; the pop then puts back the earlier one.
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformMultMatrix(GR_TRANSFORM_TEXTURE, {r.y, r.x, 0, u0}, {r.x, -r.y, 0, v0}, {0, 0, 1, 0});
        GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, COMPASS_RANGE / texels);
        GrModelSetTextureTransform(m_disc, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }

#ifdef OV_DEV
    const uint8_t * Buffer() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t        Rebuilds() const { return m_rebuilds; }
    HandleRec *     Disc() const { return m_disc; }
    void            Region(int32_t region[4], int32_t bounds[2]) const {
        const int32_t values[4] = {m_region.x0, m_region.y0, m_region.x1, m_region.y1};
        std::copy(values, values + 4, region);
        bounds[0] = m_bounds.x1;
        bounds[1] = m_bounds.y1;
    }
#endif

private:
    using PixelRect = ICompassMap::PixelRect;
    using Blocks = ICompassMap::Blocks;

    std::vector<uint8_t>   m_data;
    ICompassMap::TileSlot  m_tiles[ICompassMap::TILE_SLOTS];
    uint32_t               m_rebuilds = 0;
    uint32_t               m_world = 0;
    Blocks                 m_minimap;
    bool                   m_minimapTried = false;
    Blocks                 m_fallback;
    MapRect                m_rect{};
    PixelRect              m_bounds{};
    PixelRect              m_region{};
    std::vector<std::wstring> m_badSizes;  // files already reported
    HandleRec *            m_disc = nullptr;

    void Start() {
        using namespace ICompassMap;
        m_data.assign(COMPASS_MAP_BYTES, 0);
        m_world = MsCliGetMapField4();
        m_rect = MapGetRect();
        // An extent of 9700 units is round(101.04) = 101 pixels, then FloorTo(104, 4) = 104. One
        // that is zero, negative or not finite gives 0, which leaves the map to the fallback.
        const auto pixels = [](float extent) {
            const float p = std::round(extent / UNITS_PER_PIXEL);
            // Up to whole blocks: the last column and row copy their source as it is.
            return std::isfinite(p) && p > 0 ? FloorTo(int32_t(std::min(p, float(FAR_PIXELS))) + 3, 4) : 0;
        };
        m_bounds = {0, 0, pixels(m_rect.maxX - m_rect.minX), pixels(m_rect.maxY - m_rect.minY)};
        LoadFallback();
    }

    // Both ways out set wide and high to at least 1, which Copy needs, as Wrap divides by them.
    void LoadFallback() {
        using namespace ICompassMap;
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(FALLBACK_FILE, name);
        ImgSize size{};
        ImgBuffer * image = nullptr;
        if (LoadDxt1(name, &image, &size)) {
            if (PowerOfTwo(size.width) && PowerOfTwo(size.height) && size.width >= 4 && size.height >= 4) {
                m_fallback = {image, int32_t(size.width / 4), int32_t(size.height / 4)};
                return;
            }
            GrImageFree(image);
        }
        // One block of all 0xFF bytes.
        m_fallback = {GrImageAlloc(IMG_DXT1, {4, 4}, 1, nullptr), 1, 1};
        std::memset(m_fallback.image[0], 0xFF, BLOCK_BYTES);
    }

    // A tile or minimap of the expected size, else nothing (reported once per file).
    bool LoadSource(const wchar_t name[], Blocks * out) {
        using namespace ICompassMap;
        ImgSize size{};
        ImgBuffer * image = nullptr;
        if (!LoadDxt1(name, &image, &size))
            return false;
        if (size.width == TILE_SIDE && size.height == TILE_SIDE) {
            *out = {image, int32_t(size.width / 4), int32_t(size.height / 4)};
            return true;
        }
        // out is left as it was, so an empty Blocks stays empty and the caller turns to the
        // fallback.
        GrImageFree(image);
        if (std::find(m_badSizes.begin(), m_badSizes.end(), name) == m_badSizes.end()) {
            m_badSizes.emplace_back(name);
            LogPrintW(LOG_LEVEL_INFO, L"Compass map: %ls is %ux%u, not %ux%u; the fallback shows instead", name,
                      size.width, size.height, TILE_SIDE, TILE_SIDE);
        }
        return false;
    }

    void Rebuild(const PixelRect & needed) {
        const PixelRect & current = m_region;
        if (!current.Empty() && needed.x0 >= current.x0 && needed.y0 >= current.y0 && needed.x1 <= current.x1 &&
            needed.y1 <= current.y1)
            return;
        // Counted before the fills, because Tile stamps the slots it loads with this number.
        ++m_rebuilds;
        const PixelRect overlap = ICompassMap::Intersect(current, needed);
        if (current.Empty() || overlap.Empty()) {
            Fill(needed);
        } else {
            // What lies outside the overlap is cut in four: full-width strips above and below,
            // then left and right pieces between them. Moving from x 0-128 to 32-160 on the same
            // rows leaves just the right piece, 128-160. Its blocks 32 to 39 wrap to columns 0 to
            // 7, where the dropped pixels 0-32 were.
            Fill({needed.x0, needed.y0, needed.x1, overlap.y0});
            Fill({needed.x0, overlap.y1, needed.x1, needed.y1});
            Fill({needed.x0, overlap.y0, overlap.x0, overlap.y1});
            Fill({overlap.x1, overlap.y0, needed.x1, overlap.y1});
        }
        m_region = needed;
        MakeTexture();
    }

    // Makes a fresh texture from the whole buffer, even when just one strip changed, and swaps it
    // into the disc's part 0. The local handles are closed at the end, so m_disc is the one handle
    // left for the destructor.
    void MakeTexture() {
        using namespace ICompassMap;
        ImgBuffer table[2] = {m_data.data(), nullptr};
        HandleRec * texture = GrTextureCreate(table, IMG_DXT1, {COMPASS_MAP_SIZE, COMPASS_MAP_SIZE}, 1, TEXTURE_FLAGS);
        HGrMaterial material =
            GrMaterialCreate(1, &texture, &OP, &STAGE_FLAGS, nullptr, &TEXTURE_TRANSFORM, MATERIAL_FLAGS, SORT);
        ASSERT(material);
        GrModelSetPartMaterial(m_disc, 0, material);
        HandleClose(material);
        HandleClose(texture);
    }

    // Map pixel (x, y) of the rectangle takes source pixel (x + dx, y + dy), the source repeating.
    void Copy(const PixelRect & r, const Blocks & source, int32_t dx, int32_t dy) {
        using namespace ICompassMap;
        // A compressed block can only be copied whole, so an offset between blocks cannot be
        // served. Multiples of 4 also make the divisions below exact for negative coordinates.
        ASSERT(!(r.x0 & 3) && !(r.y0 & 3) && !(r.x1 & 3) && !(r.y1 & 3) && !(dx & 3) && !(dy & 3));
        for (int32_t by = r.y0 / 4; by < r.y1 / 4; ++by) {
            uint8_t * row = m_data.data() + size_t(Wrap(by, BLOCKS)) * BLOCKS * BLOCK_BYTES;
            for (int32_t bx = r.x0 / 4; bx < r.x1 / 4; ++bx)
                std::memcpy(row + size_t(Wrap(bx, BLOCKS)) * BLOCK_BYTES, source.Block(bx + dx / 4, by + dy / 4),
                            BLOCK_BYTES);
        }
    }

    void Fallback(const PixelRect & r) {
        if (!r.Empty())
            Copy(r, m_fallback, 0, 0);
    }

    // Splits r at the map's bounds: the inside goes to FillInside, the strips around it to the
    // fallback. FillInside and CopyTiles therefore see no negative coordinates.
    void Fill(const PixelRect & r) {
        if (r.Empty())
            return;
        const PixelRect inside = ICompassMap::Intersect(r, m_bounds);
        if (inside.Empty()) {
            Fallback(r);
            return;
        }
        FillInside(inside);
        Fallback({r.x0, r.y0, r.x1, inside.y0});
        Fallback({r.x0, inside.y1, r.x1, r.y1});
        Fallback({r.x0, inside.y0, inside.x0, inside.y1});
        Fallback({inside.x1, inside.y0, r.x1, inside.y1});
    }

    // A mission with its own image uses that alone: if it cannot be loaded the fallback shows, not
    // the world tiles. Without such an image the world-map region places the map on the tiles; no
    // region, or one without width, also gives the fallback.
    void FillInside(const PixelRect & r) {
        using namespace ICompassMap;
        const uint32_t map = MsCliGetMapId();
        const ConstMission * mission = map < CONST_MAP_NONE ? ConstGetMission(map) : nullptr;
        if (mission && mission->image) {
            if (!m_minimapTried) {
                m_minimapTried = true;
                wchar_t name[FILE_NAME_CHARS];
                FileIdToName(mission->image, name);
                LoadSource(name, &m_minimap);
            }
            if (m_minimap.image)
                Copy(r, m_minimap, 0, 0);
            else
                Fallback(r);
            return;
        }
        const uint32_t * region = CompassWorldRegion();
        if (!region || region[0] == region[2]) {
            Fallback(r);
            return;
        }
        // The cap of 2^28 keeps the sums with map pixels, which reach about 2^24, within int32_t.
        // The mask meets Copy's rule: a corner at 1030 becomes 1028.
        CopyTiles(r, int32_t(std::min(region[0], 1u << 28) & ~3u), int32_t(std::min(region[1], 1u << 28) & ~3u));
    }

    // World-map pixel (x + left, y + top) of the tiles, 512 a side.
    void CopyTiles(const PixelRect & r, int32_t left, int32_t top) {
        using namespace ICompassMap;
        const int32_t side = int32_t(TILE_SIDE);
        // With left = 1000 and r from x 0 to 128, tx runs from 1000 / 512 = 1 to 2. Tile 1 covers
        // map x -488 to 24, so it fills 0 to 24 from its pixel 488 on; tile 2 fills 24 to 128 from
        // its pixel 0 on.
        for (int32_t ty = (r.y0 + top) / side; ty * side < r.y1 + top; ++ty)
            for (int32_t tx = (r.x0 + left) / side; tx * side < r.x1 + left; ++tx) {
                const PixelRect part = ICompassMap::Intersect(
                    r, {tx * side - left, ty * side - top, (tx + 1) * side - left, (ty + 1) * side - top});
                if (part.Empty())
                    continue;
                const Blocks * tile = Tile(tx, ty);
                if (tile)
                    Copy(part, *tile, left - tx * side, top - ty * side);
                else
                    Fallback(part);
            }
    }

    // The result points into a slot and holds until a later call loads over that slot, so it has
    // to be used at once.
    const Blocks * Tile(int32_t x, int32_t y) {
        using namespace ICompassMap;
        for (TileSlot & slot : m_tiles)
            if (slot.x == x && slot.y == y)
                return slot.blocks.image ? &slot.blocks : nullptr;
        // Replaces the slot loaded longest ago: the stamp is set at loading and a hit does not
        // renew it. On equal stamps the lower index goes.
        TileSlot * oldest = &m_tiles[0];
        for (TileSlot & slot : m_tiles)
            if (slot.stamp < oldest->stamp)
                oldest = &slot;
        FreeBlocks(&oldest->blocks);
        oldest->x = x;
        oldest->y = y;
        oldest->stamp = m_rebuilds;
        const wchar_t * name = TileName(x, y);
        if (name)
            LoadSource(name, &oldest->blocks);
        return oldest->blocks.image ? &oldest->blocks : nullptr;
    }

    // The world's tile there; none outside its grid (the map's data may name any world).
    const wchar_t * TileName(int32_t x, int32_t y) const {
        if (m_world >= CONST_WORLDS || x < 0 || y < 0)
            return nullptr;
        const ConstWorld * world = ConstGetWorld(m_world);
        if (uint32_t(x) >= world->width1 || uint32_t(y) >= world->height1)
            return nullptr;
        return ConstGetWorldMapTileName(m_world, uint32_t(x), uint32_t(y));
    }
};

CCompassMap * CompassMapCreate(const FrRect & rect) {
    return new CCompassMap(rect);
}

void CompassMapDestroy(CCompassMap * map) {
    delete map;
}

void CompassMapSetRect(CCompassMap * map, const FrRect & rect) {
    ASSERT(map);
    map->SetRect(rect);
}

void CompassMapAddRecords(CCompassMap * map, FrameId frame, uint32_t layers) {
    ASSERT(map);
    map->AddRecords(frame, layers);
}

void CompassMapUpdate(CCompassMap * map, Vec2 centre, Vec2 orientation) {
    ASSERT(map);
    map->Update(centre, orientation);
}

#ifdef OV_DEV
const uint8_t * CompassMapTestBuffer(const CCompassMap * map) {
    return map->Buffer();
}

// Rises by one for each new texture, so an unchanged count shows that an update stayed inside the
// held region.
uint32_t CompassMapTestRebuilds(const CCompassMap * map) {
    return map->Rebuilds();
}

HandleRec * CompassMapTestDisc(const CCompassMap * map) {
    return map->Disc();
}

void CompassMapTestRegion(const CCompassMap * map, int32_t region[4], int32_t bounds[2]) {
    map->Region(region, bounds);
}
#endif
