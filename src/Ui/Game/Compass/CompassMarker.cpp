// The compass's map markers. Records are indexed by marker number and keep their atlas cell for
// the compass's life; a marker gone from the character client keeps its record and is skipped.
#include "Ui/Game/Compass/CompassMarker.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliMapModel.h"
#include "Const/ConstColor.h"
#include "Const/ConstTypes.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Map/UiMapPanels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ICompassMarker {
namespace {

// Draws the map markers as quads from texture atlases, where each marker has a 32-pixel cell that
// Refresh paints with its icon. Refresh and RetestAll decide whether a marker is shown; Update
// places the shown ones around the centre, pulls far ones in to the ring and flushes the quads
// atlas by atlas. Atlas models are made in AddRecords, so quads from an Update before that are
// dropped. Under reads the places the last Update left, while AtWorld asks the character client
// for positions.
constexpr float    UNITS_PER_PIXEL = 96.0f;
constexpr int32_t  CELL_PIXELS = 32;
constexpr uint32_t TEXTURE_FLAGS = 112, OP = 7, STAGE_FLAGS = 482, MATERIAL_FLAGS = 992, SORT = 11;
constexpr uint32_t LAYER = 6, CONTENT_LAYER = 9;
constexpr float    HALF_SIDE = 1.0f / 16;
constexpr float    NEAR_RING = 0.328125f, NEAR_CENTRE = 0.1015625f;
constexpr float    UNDER_SQUARED = 0.002197265625f;  // (12/256)²
constexpr float    AT_WORLD_SQUARED = 0.0021972656f;
// Infinite, so that the distance in Under cannot fall below its limit and a marker without a place
// is not hit.
constexpr float    NO_POSITION = INFINITY;

// Sits in m_records at its own number, so a lookup is plain indexing and unused numbers leave
// gaps. A number of 0 marks a gap, and a cell below 0 means that none has been given yet.
struct Record {
    uint32_t number = 0;
    bool     shown = false;
    bool     reported = false;  // a position that is not finite, logged once
    int32_t  cell = -1;
    Vec2     at{NO_POSITION, NO_POSITION};
};

// One texture shared by up to COMPASS_ATLAS_CELLS markers, with the model that draws them
// together. pending gathers the current update's vertices, four to a quad, and last keeps those of
// the latest flush. dynaset and model are made together, so the destructor tests model for both.
struct Atlas {
    HandleRec *                texture = nullptr;
    HandleRec *                dynaset = nullptr;
    HandleRec *                model = nullptr;
    std::vector<CompassVertex> pending, last;
    std::vector<uint16_t>      indices;

    Atlas() { texture = GrTextureCreateEmpty(IMG_ARGB_8888, {COMPASS_ATLAS_SIDE, COMPASS_ATLAS_SIDE}, 0, TEXTURE_FLAGS); }
    ~Atlas() {
        if (model) {
            HandleClose(model);
            HandleClose(dynaset);
        }
        HandleClose(texture);
    }
    Atlas(const Atlas &) = delete;
    Atlas & operator=(const Atlas &) = delete;

    // Made while the frame draws: a model binds to the view current at its making.
    void MakeModel() {
        dynaset = GrDynasetCreate(GrFvfCode(COMPASS_VERTEX_FORMAT), 0);
        GrDynasetLockVertices(dynaset, 0);
        GrDynasetSetBounds(dynaset, {0, 0, 0}, {256, 256, 0});
        HGrMaterial material = GrMaterialCreate(1, &texture, &OP, &STAGE_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, SORT);
        ASSERT(material);
        model = GrModelCreate(1, &dynaset, &material, nullptr, nullptr);
        ASSERT(model);
        HandleClose(material);
        GrModelSetLayer(model, LAYER);
    }

    void Flush() {
        // Without a model there is nowhere to put the vertices; they are cleared, or each further
        // update would add to them.
        if (!model) {
            pending.clear();
            return;
        }
        // Quads beyond COMPASS_MAX_QUADS are left out; as Update adds them in number order, those
        // are the highest marker numbers.
        const auto quads = uint32_t(std::min<size_t>(pending.size() / 4, COMPASS_MAX_QUADS));
        auto * out = static_cast<CompassVertex *>(GrDynasetLockVertices(dynaset, quads * 4));
        std::copy_n(pending.begin(), quads * 4, out);
        GrDynasetSetBounds(dynaset, {0, 0, 0}, {256, 256, 0});
        CompassQuadIndices(quads, &indices);
        GrDynasetSetIndices(dynaset, uint32_t(indices.size()), indices.data());
        last.swap(pending);
        pending.clear();
    }
};

// The icon file's texture, read as the archive delivers it (its blits wait for it); null for a
// number no file can have.
HandleRec * LoadIcon(FileId file) {
    if (file < 1 || file > FILE_MAX_ID)
        return nullptr;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return GrTextureLoad(name, TEXTURE_FLAGS);
}

} // namespace
} // namespace ICompassMarker

class CCompassMarker {
    using Record = ICompassMarker::Record;

public:
    // ComputeRegion comes first because Refresh calls Explored, which reads m_region. It runs only
    // here, so the region stays that of the map at creation.
    explicit CCompassMarker(const FrRect & rect) : m_rect(rect) {
        ComputeRegion();
        uint32_t iterator = 0;
        const CharCliMapMarker * marker = nullptr;
        while (CharCliMapMarkerEnum(&iterator, &marker))
            Refresh(marker->number);
    }

    void SetRect(const FrRect & rect) { m_rect = rect; }

    void Refresh(uint32_t n) {
        using namespace ICompassMarker;
        const CharCliMapMarker * marker = nullptr;
        if (!CharCliMapMarkerGet(n, &marker))
            return;
        // Grown before the reference below is taken, since a resize can move the records.
        if (m_records.size() <= n)
            m_records.resize(size_t(n) + 1);
        Record & record = m_records[n];
        if (!record.number) {
            record.number = n;
            record.at = {NO_POSITION, NO_POSITION};
        }
        record.shown = Explored(*marker);
        // A marker flagged as shown gets its cell and icon even while its place is unexplored,
        // because RetestAll later flips shown without loading anything.
        if (!record.shown && !(marker->b & COMPASS_MARKER_SHOWN))
            return;
        // Cells are given out in order and not taken back, so a marker refreshed again is painted
        // into the same cell. A new cell lies at most one atlas past the last, so one push is
        // enough.
        if (record.cell < 0) {
            record.cell = int32_t(m_nextCell++);
            if (size_t(record.cell) / COMPASS_ATLAS_CELLS >= m_atlases.size())
                m_atlases.push_back(std::make_unique<Atlas>());
        }
        HandleRec * icon = LoadIcon(marker->c);
        if (!icon)
            return;
        // The tint goes onto the icon before it is copied, so the atlas's other cells keep their
        // colours; an a of 0 means no tint.
        if (marker->a) {
            const ConstColorTransform colour = ConstGetTeamColorRecord(marker->a);
            GrTextureAdjustColor(icon, colour.offset, colour.scale, colour.hue, colour.saturation, colour.lightness);
        }
        const Atlas & atlas = *m_atlases[size_t(record.cell) / COMPASS_ATLAS_CELLS];
        // At most one cell of a larger icon.
        const ImgRect cell{0, 0, uint32_t(CELL_PIXELS), uint32_t(CELL_PIXELS)};
        GrTextureBltRect(atlas.texture, CellX(record.cell), CellY(record.cell), icon, cell, 0, 0);
        HandleClose(icon);
    }

    // Sets just the shown flags, from the explore grid as it is now; cells and icons come from
    // Refresh.
    void RetestAll() {
        for (Record & record : m_records) {
            const CharCliMapMarker * marker = nullptr;
            if (record.number && CharCliMapMarkerGet(record.number, &marker))
                record.shown = Explored(*marker);
        }
    }

    // The distance is taken as a fraction of the rectangle's height: with h = 256 the limit is 12
    // pixels. As the test is strictly less, a tie keeps the lower number. Returns 0 when nothing
    // is near, and then leaves at unwritten.
    uint32_t Under(Vec2 point, Vec2 * at) const {
        const float h = m_rect.y1 - m_rect.y0;
        uint32_t best = 0;
        float nearest = ICompassMarker::UNDER_SQUARED;
        for (const Record & record : m_records) {
            if (!Drawn(record))
                continue;
            const float dx = record.at.x - point.x, dy = record.at.y - point.y;
            const float d = (dx * dx + dy * dy) / (h * h);
            if (d < nearest) {
                nearest = d;
                best = record.number;
                if (at)
                    *at = record.at;
            }
        }
        return best;
    }

    // Measures from the client's positions in the units of CompassOffset, so no Update is needed
    // first. With <= a tie goes to the higher number; a distance that is not a number fails the
    // test and is passed over.
    uint32_t AtWorld(Vec2 world) const {
        uint32_t best = 0;
        float nearest = ICompassMarker::AT_WORLD_SQUARED;
        for (const Record & record : m_records) {
            const CharCliMapMarker * marker = nullptr;
            if (!Drawn(record) || !CharCliMapMarkerGet(record.number, &marker))
                continue;
            const Vec2 d = CompassOffset(world, {marker->position.x, marker->position.y});
            const float squared = d.x * d.x + d.y * d.y;
            if (squared <= nearest) {
                nearest = squared;
                best = record.number;
            }
        }
        return best;
    }

    void   SetHovered(uint32_t number) { m_hovered = number; }
    size_t AtlasCount() const { return m_atlases.size(); }

    void AddRecords(FrameId frame, uint32_t layers) const {
        if (!(layers & (1u << ICompassMarker::CONTENT_LAYER)))
            return;
        for (const auto & atlas : m_atlases) {
            // An atlas added since the last call gets its model here, and only from then on do its
            // quads survive Flush.
            if (!atlas->model)
                atlas->MakeModel();
            FrAddLayerRecords(frame, ICompassMarker::CONTENT_LAYER, 1, &atlas->model);
        }
    }

    void Update(Vec2 centre, Vec2 orientation) {
        using namespace ICompassMarker;
        const float s = std::min(m_rect.x1 - m_rect.x0, m_rect.y1 - m_rect.y0);
        for (Record & record : m_records) {
            const CharCliMapMarker * marker = nullptr;
            if (!record.shown || !record.number || record.cell < 0 || !CharCliMapMarkerGet(record.number, &marker))
                continue;
            const Vec2 world{marker->position.x, marker->position.y};
            if (!std::isfinite(world.x) || !std::isfinite(world.y)) {
                if (!record.reported)
                    LogPrintA(LOG_LEVEL_INFO, "Compass marker %u has no position: not drawn", record.number);
                record.reported = true;
                record.at = {NO_POSITION, NO_POSITION};
                continue;
            }
            Vec2 d = CompassOffset(world, centre);
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // A centre that is no point, or beyond what a float holds from the marker.
            if (!std::isfinite(length)) {
                record.at = {NO_POSITION, NO_POSITION};
                continue;
            }
            const bool onRing = length > COMPASS_RING;
            // Keeps the direction and sets the length to the ring's: an offset of (0.6, 0.8) has
            // length 1 and becomes (0.6, 0.8) times COMPASS_RING.
            if (onRing)
                d = {d.x * COMPASS_RING / length, d.y * COMPASS_RING / length};
            const uint32_t alpha = CompassMarkerAlpha(onRing ? COMPASS_RING : length, record.number == m_hovered, onRing);
            const Vec2 q = CompassTurn(d, orientation);
            record.at = {(q.x + 0.5f) * s, (q.y + 0.5f) * s + m_rect.y0};
            // A quad is s / 8 on a side: at s = 256, h is 16 and the 32-pixel cell is drawn at its
            // own size.
            const float h = s * HALF_SIDE, x = record.at.x, y = record.at.y;
            const float u0 = float(CellX(record.cell)) / COMPASS_ATLAS_SIDE, v0 = float(CellY(record.cell)) / COMPASS_ATLAS_SIDE;
            const float u1 = u0 + float(CELL_PIXELS) / COMPASS_ATLAS_SIDE, v1 = v0 + float(CELL_PIXELS) / COMPASS_ATLAS_SIDE;
            const uint32_t colour = alpha << 24 | 0xFFFFFF;
            std::vector<CompassVertex> & out = m_atlases[size_t(record.cell) / COMPASS_ATLAS_CELLS]->pending;
            // v0, the cell's first row, goes with y + h, so y grows upwards here. The order of the
            // corners has to stay the one CompassQuadIndices builds on.
            out.push_back({x - h, y + h, 0, colour, u0, v0});
            out.push_back({x + h, y + h, 0, colour, u1, v0});
            out.push_back({x - h, y - h, 0, colour, u0, v1});
            out.push_back({x + h, y - h, 0, colour, u1, v1});
        }
        // Atlases that got no quad are flushed too, which clears what they drew before.
        for (const auto & atlas : m_atlases)
            atlas->Flush();
    }

#ifdef OV_DEV
    const std::vector<std::unique_ptr<ICompassMarker::Atlas>> & Atlases() const { return m_atlases; }
    const std::vector<ICompassMarker::Record> &                 Records() const { return m_records; }
#endif

private:
    // Four cells to a row and four rows, repeating every 16: cells 5 and 21 both give (32, 32). An
    // atlas must therefore not be given more than 16 cells, or two markers would share a place.
    static uint32_t CellX(int32_t cell) { return uint32_t(cell % 4) * ICompassMarker::CELL_PIXELS; }
    static uint32_t CellY(int32_t cell) { return uint32_t(cell / 4 % 4) * ICompassMarker::CELL_PIXELS; }

    // The client is asked each time because a marker that is gone keeps its record, and shown may
    // still be true there.
    bool Drawn(const ICompassMarker::Record & record) const {
        const CharCliMapMarker * marker = nullptr;
        return record.number && record.shown && CharCliMapMarkerGet(record.number, &marker);
    }

    // With local bounds the region is the map's own size from (0, 0), else its place on the world
    // map. If neither is there it stays empty, and Explored then tests the cell of the region's
    // corner.
    void ComputeRegion() {
        const MapRect map = MapGetRect();
        m_region = {};
        if (GmMapUsesLocalBounds()) {
            const float w = std::floor((map.maxX - map.minX) / ICompassMarker::UNITS_PER_PIXEL);
            const float h = std::floor((map.maxY - map.minY) / ICompassMarker::UNITS_PER_PIXEL);
            if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
                m_region = {0, 0, std::min(w, 1e9f), std::min(h, 1e9f)};
        } else if (const uint32_t * region = CompassWorldRegion()) {
            m_region = {float(region[0]), float(region[1]), float(region[2]), float(region[3])};
        }
    }

    // Whether the marker shows where the map is explored so far.
    bool Explored(const CharCliMapMarker & marker) const {
        if (!(marker.b & COMPASS_MARKER_SHOWN))
            return false;
        if ((marker.b & COMPASS_MARKER_UNEXPLORED) || GmMapUsesLocalBounds())
            return true;
        uint32_t width = 0, height = 0;
        CharCliGetExploreGridSize(&width, &height);
        if (!width)
            return true;
        double gx = m_region.x0, gy = m_region.y0;
        if (m_region.x0 < m_region.x1 && m_region.y0 < m_region.y1) {
            const MapRect map = MapGetRect();
            // The position becomes a world-map pixel, then a 32-pixel cell: 3200 units right of
            // minX with x0 = 64 gives 33.3 + 64 = 97.3, and floor(97.3 / 32) is cell 3. Rows count
            // down from maxY.
            gx = (double(marker.position.x) - map.minX) / ICompassMarker::UNITS_PER_PIXEL + m_region.x0;
            gy = (double(map.maxY) - marker.position.y) / ICompassMarker::UNITS_PER_PIXEL + m_region.y0;
        }
        const double cx = std::floor(gx / ICompassMarker::CELL_PIXELS), cy = std::floor(gy / ICompassMarker::CELL_PIXELS);
        // Outside the grid, or a grid shorter than its size says: not shown.
        if (!(cx >= 0 && cy >= 0 && cx < width && cy < height))
            return false;
        const std::vector<uint32_t> & words = CharCliGetExploreGrid();
        if (uint64_t(words.size()) * 32 < uint64_t(width) * height)
            return false;
        // One bit per cell, row by row, lowest bit first: with a width of 40, cell (5, 2) is bit 5
        // + 80 = 85, which is bit 21 of word 2. The size check above keeps the index inside words.
        const uint64_t bit = uint64_t(cx) + uint64_t(width) * uint64_t(cy);
        return words[size_t(bit / 32)] >> (bit % 32) & 1;
    }

    FrRect                                             m_rect;
    FrRect                                             m_region{};
    std::vector<ICompassMarker::Record>                m_records;
    std::vector<std::unique_ptr<ICompassMarker::Atlas>> m_atlases;
    uint32_t                                           m_nextCell = 0;
    uint32_t                                           m_hovered = 0;
};

// Fades a marker towards the centre and strengthens it towards the edge: a length of 0.05 gives
// floor(77.8) = 77, the middle band 158, and 0.4 gives floor(30.5 + 158.1) = 188. Both slopes meet
// 158 at the band's edges, so there is no jump. Hovering wins over the ring's 191.
uint32_t CompassMarkerAlpha(float length, bool hovered, bool onRing) {
    using namespace ICompassMarker;
    if (hovered)
        return 255;
    if (onRing)
        return 191;
    if (length > NEAR_RING)
        return uint32_t(std::clamp(std::floor((length - NEAR_RING) * 424.31992f + 158.1f), 0.0f, 255.0f));
    if (length < NEAR_CENTRE)
        return uint32_t(std::clamp(std::floor(length * 1556.677f), 0.0f, 255.0f));
    return 158;
}

CCompassMarker * CompassMarkerCreate(const FrRect & rect) {
    return new CCompassMarker(rect);
}

void CompassMarkerDestroy(CCompassMarker * markers) {
    delete markers;
}

void CompassMarkerSetRect(CCompassMarker * markers, const FrRect & rect) {
    markers->SetRect(rect);
}

// True means that an atlas was added. It has no model yet, so AddRecords has to run before its
// markers can show.
bool CompassMarkerRefresh(CCompassMarker * markers, uint32_t number) {
    const size_t atlases = markers->AtlasCount();
    markers->Refresh(number);
    return markers->AtlasCount() != atlases;
}

void CompassMarkerRetestAll(CCompassMarker * markers) {
    markers->RetestAll();
}

uint32_t CompassMarkerUnder(const CCompassMarker * markers, Vec2 point, Vec2 * at) {
    return markers->Under(point, at);
}

uint32_t CompassMarkerAtWorld(const CCompassMarker * markers, Vec2 world) {
    return markers->AtWorld(world);
}

void CompassMarkerSetHovered(CCompassMarker * markers, uint32_t number) {
    markers->SetHovered(number);
}

void CompassMarkerAddRecords(CCompassMarker * markers, FrameId frame, uint32_t layers) {
    markers->AddRecords(frame, layers);
}

void CompassMarkerUpdate(CCompassMarker * markers, Vec2 centre, Vec2 orientation) {
    markers->Update(centre, orientation);
}

#ifdef OV_DEV
uint32_t CompassMarkerTestAtlasCount(const CCompassMarker * markers) {
    return uint32_t(markers->Atlases().size());
}

HandleRec * CompassMarkerTestAtlasTexture(const CCompassMarker * markers, uint32_t atlas) {
    return markers->Atlases().at(atlas)->texture;
}

HandleRec * CompassMarkerTestAtlasModel(const CCompassMarker * markers, uint32_t atlas) {
    return markers->Atlases().at(atlas)->model;
}

// The pointer is into last and holds until the next Update, which swaps the buffer.
const CompassVertex * CompassMarkerTestVertices(const CCompassMarker * markers, uint32_t atlas, uint32_t * count) {
    const std::vector<CompassVertex> & last = markers->Atlases().at(atlas)->last;
    *count = uint32_t(last.size());
    return last.data();
}

bool CompassMarkerTestRecord(const CCompassMarker * markers, uint32_t number, bool * shown, int32_t * cell, Vec2 * at) {
    const auto & records = markers->Records();
    // A gap in the records has number 0, so asking for an unused number fails like one past the
    // end.
    if (number >= records.size() || records[number].number != number)
        return false;
    *shown = records[number].shown;
    *cell = records[number].cell;
    *at = records[number].at;
    return true;
}
#endif
