// The "Environment" section: eight pools of group entries, the base and the regions made of
// indices into them, the tags and the regions' polygons. Every index is checked: a bad one fails
// the section.
#include "Engine/Map/EnvInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Services/MsChunk.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace IEnvImport {
namespace {

// Turns the section's bytes into an EnvObject in one forward pass, with a single Reader whose
// cursor every step advances. The order of steps matters: the base and region records hold only
// indices, so the pools come first; each region starts as a copy of the base; tags and polygons
// point at regions by index. Names stay borrowed pointers into the dependency list until
// ApplyIndices interns them. The first step that fails ends the chain, and EnvImport then frees
// the partly filled object.
enum : uint32_t {
    POOL_CLOUD,
    POOL_POSTPROC,
    POOL_FOG,
    POOL_LIGHTING,
    POOL_EXTRA_NAME,
    POOL_SKY,
    POOL_WATER,
    POOL_WIND,
    POOL_COUNT,
};
// The pools use their enum values 0 to 7 as section tags, so these tags continue from 8.
constexpr uint32_t TAG_BASE = 8, TAG_REGIONS = 9, TAG_TAGS = 11, TAG_POLYGONS = 12, TAG_END = 255;
// Bytes per packed entry, in pool order. Water, for example, is 1 mode + 4 flags + 4 level + 36
// for nine floats + 8 colour + 4 for two names = 57. A changed Apply function needs its size here
// changed with it.
constexpr size_t   POOL_SIZES[POOL_COUNT] = {10, 6, 19, 8, 2, 15, 57, 4};
constexpr size_t   SKY_WITH_HAZE = 16;
// Base and region records both open with eight 16-bit indices (16 bytes). The base adds one sun
// elevation byte; a region adds two coordinates and two radii of 4 bytes each, giving 32.
constexpr size_t   INDEX_RECORD = 16, BASE_RECORD = 17, REGION_RECORD = 32, TAG_RECORD = 5;
constexpr uint32_t GROUP_OF_POOL[POOL_COUNT] = {ENV_GROUP_CLOUD, ENV_GROUP_POSTPROC,   ENV_GROUP_FOG, ENV_GROUP_LIGHTING,
                                                ENV_GROUP_EXTRA_NAME, ENV_GROUP_SKY, ENV_GROUP_WATER, ENV_GROUP_WIND};
constexpr uint16_t NO_NAME = 0xFFFF, TAG_BASE_TARGET = 0xFFFF;
constexpr float    PI = std::numbers::pi_v<float>;
// A byte angle covers a full turn in 256 steps: 64 is pi / 2, 128 is pi.
constexpr float    ANGLE_STEP = PI / 128.0f;
// Polygon points beyond this are not world points; their squares stay finite.
constexpr float    POINT_LIMIT = 1.0e9f;

// Copied by memcpy because the packed fields lie at odd offsets, such as fog's start at byte 3.
// There is no bounds check, so the bytes must have been taken from the Reader before.
template <typename T> T Read(const uint8_t * at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The top value stays just below one: 255 gives 0.99609375.
float Byte256(uint8_t b) {
    return float(b) / 256.0f;
}

struct Pool {
    const uint8_t * entries = nullptr;
    uint32_t        count = 0;
};

struct Reader {
    const uint8_t *               at;
    const uint8_t *               end;
    std::vector<const wchar_t *>  names;
    Pool                          pools[POOL_COUNT];
    size_t                        skySize = 15;
    EnvObject *                   env;

    // Comparing with the bytes left avoids forming a pointer past the end. On failure the cursor
    // stays put. Taking zero bytes succeeds even at the end, which lets empty lists pass.
    const uint8_t * Take(size_t n) {
        if (size_t(end - at) < n)
            return nullptr;
        const uint8_t * taken = at;
        at += n;
        return taken;
    }
    bool Tag(uint32_t tag) { return MsChunkReadTag(MAP_VARIANT_STRIPPED, &at, end, tag, nullptr); }
    bool Count(uint32_t * count) {
        const uint8_t * p = Take(2);
        if (p)
            *count = Read<uint16_t>(p);
        return p != nullptr;
    }
    // A name index of an entry: none, or a name of the list.
    bool Name(const uint8_t * p, const wchar_t ** name) const {
        const uint16_t index = Read<uint16_t>(p);
        if (index == NO_NAME) {
            *name = nullptr;
            return true;
        }
        if (index >= names.size())
            return false;
        *name = names[index];
        return true;
    }
    // Does no checking of its own; ReadTags validates the index before it calls this.
    EnvRegion & Region(int32_t index) { return index < 0 ? env->base : *env->regions[size_t(index)]; }
};

// Stores pointers into the caller's list, so the list must live until the names are interned. A
// null list gives no names, and then only NO_NAME passes Reader::Name.
void ListNames(const wchar_t * list, std::vector<const wchar_t *> * names) {
    for (; list && *list; list += std::wcslen(list) + 1)
        names->push_back(list);
}

bool ReadPools(Reader * r) {
    for (uint32_t pool = 0; pool < POOL_COUNT; ++pool) {
        uint32_t count = 0;
        if (!r->Tag(pool) || !r->Count(&count))
            return false;
        // The sky entry is the one whose size depends on the header, so its stride comes from the
        // Reader here and again in ApplyIndices. The two must agree.
        const size_t size = pool == POOL_SKY ? r->skySize : POOL_SIZES[pool];
        r->pools[pool].count = count;
        r->pools[pool].entries = r->Take(size * count);
        if (!r->pools[pool].entries)
            return false;
    }
    return true;
}

// The entries' names point into the dependency list until they are interned.
bool ApplyCloud(const Reader & r, const uint8_t * e, EnvCloudLayer * g) {
    g->opacity = Byte256(e[0]);
    g->fadeFraction = Byte256(e[1]);
    g->altitude = float(Read<uint32_t>(e + 2));
    // The step is 15 / 256, so the byte spans 1.0 to about 15.94.
    g->tiling = 1.0f + float(e[6]) * 0.05859375f;
    g->scrollSpeed = Byte256(e[7]);
    return r.Name(e + 8, &g->texture);
}

bool ApplyPostProc(const Reader &, const uint8_t * e, EnvPostProc * g) {
    g->scalar = Byte256(e[0]);
    g->passValue1 = Byte256(e[1]);
    g->passValue2 = Byte256(e[2]);
    std::memcpy(g->color, e + 3, 3);
    return true;
}

bool ApplyFog(const Reader &, const uint8_t * e, EnvFog * g) {
    std::memcpy(g->color, e, 3);
    g->start = float(Read<uint32_t>(e + 3));
    g->end = float(Read<uint32_t>(e + 7));
    // The range values are signed, unlike start and end above, so they may be negative.
    g->rangeStart = float(Read<int32_t>(e + 11));
    g->rangeEnd = float(Read<int32_t>(e + 15));
    return true;
}

bool ApplyLighting(const Reader &, const uint8_t * e, EnvLighting * g) {
    std::memcpy(g->secondColor, e, 3);
    g->secondIntensity = Byte256(e[3]);
    std::memcpy(g->sunColor, e + 4, 3);
    g->sunIntensity = Byte256(e[7]);
    return true;
}

bool ApplySky(const Reader & r, const uint8_t * e, EnvSkySettings * g) {
    g->cloudScale = Byte256(e[0]);
    for (int i = 0; i < 3; ++i)
        if (!r.Name(e + 1 + 2 * i, &g->layers[i]))
            return false;
    if (!r.Name(e + 7, &g->sunTexture))
        return false;
    g->hazeDensity = Byte256(e[9]);
    // Maps 16 bits to a signed scroll: 0 gives -1, 32768 gives 0 and 65535 just under 1.
    g->cloudScroll1 = float(Read<uint16_t>(e + 10)) / 32768.0f - 1.0f;
    g->cloudScroll2 = float(Read<uint16_t>(e + 12)) / 32768.0f - 1.0f;
    g->sunSize = Byte256(e[14]);
    // Byte 15 exists only in the longer entry; in a 15-byte one it would belong to the next entry.
    g->hazeOffset = r.skySize == SKY_WITH_HAZE ? Byte256(e[15]) : 0.0f;
    return true;
}

bool ApplyWater(const Reader & r, const uint8_t * e, EnvWaterSettings * g) {
    // An unknown mode fails the whole section instead of being clamped, which keeps mode below
    // ENV_WATER_MODES.
    if (e[0] >= ENV_WATER_MODES)
        return false;
    g->mode = e[0];
    // Unknown bits are dropped, not rejected.
    g->reflectFlags = Read<uint32_t>(e + 1) & (ENV_REFLECT_AGENTS | ENV_REFLECT_PROPS | ENV_REFLECT_TERRAIN);
    g->level = Read<float>(e + 5);
    // The array order is the order of the floats in the entry, from byte 9 to byte 44; reordering
    // it would swap parameters.
    float * parameters[] = {&g->waveHeight, &g->bumpScale,  &g->bumpScale2, &g->bumpScroll,    &g->baseScale,
                            &g->baseScroll, &g->fresnel,    &g->specular,   &g->projectionSize};
    for (size_t i = 0; i < std::size(parameters); ++i)
        *parameters[i] = Read<float>(e + 9 + 4 * i);
    std::memcpy(g->color1, e + 45, 4);
    std::memcpy(g->color2, e + 49, 4);
    return r.Name(e + 53, &g->baseTexture) && r.Name(e + 55, &g->bumpTexture);
}

bool ApplyWind(const Reader &, const uint8_t * e, EnvWind * g) {
    g->azimuth = float(e[0]) * ANGLE_STEP;
    g->elevation = float(e[1]) * ANGLE_STEP;
    // Brings angles past a quarter turn below zero without changing the direction. Byte 200 is
    // 4.909, which becomes -1.374; byte 64 is exactly pi / 2 and stays.
    if (g->elevation > PI / 2.0f)
        g->elevation -= 2.0f * PI;
    g->turbulence = Byte256(e[2]);
    // The step is 1000 / 256, so 255 gives 996.09375.
    g->speed = float(e[3]) * 3.90625f;
    return true;
}

// Every group from its pool entry; a non-zero index sets the group's flag. The names are
// interned here, after the settings held none of their own.
bool ApplyIndices(const Reader & r, const uint8_t * record, EnvSettings * s) {
    const uint8_t * entries[POOL_COUNT];
    for (uint32_t pool = 0; pool < POOL_COUNT; ++pool) {
        const uint16_t index = Read<uint16_t>(record + 2 * pool);
        // Index 0 must exist too, so a pool without entries fails every record.
        if (index >= r.pools[pool].count)
            return false;
        const size_t size = pool == POOL_SKY ? r.skySize : POOL_SIZES[pool];
        entries[pool] = r.pools[pool].entries + size * index;
        // Entry 0 is still read into the settings, but the group's flag stays clear: a region
        // whose fog index is 0 holds entry 0's fog without claiming ENV_GROUP_FOG.
        if (index)
            s->groupFlags |= GROUP_OF_POOL[pool];
    }
    // A region arrives with references copied from the base. They have to go before borrowed
    // pointers overwrite them, or their counts would never balance. The cleared pointers also
    // leave null in every name that a failed read doesn't reach.
    EnvSettingsRelease(s);
    const bool read = ApplyCloud(r, entries[POOL_CLOUD], &s->cloud) &&
                      ApplyPostProc(r, entries[POOL_POSTPROC], &s->postProc) &&
                      ApplyFog(r, entries[POOL_FOG], &s->fog) &&
                      ApplyLighting(r, entries[POOL_LIGHTING], &s->lighting) &&
                      r.Name(entries[POOL_EXTRA_NAME], &s->extraName) && ApplySky(r, entries[POOL_SKY], &s->sky) &&
                      ApplyWater(r, entries[POOL_WATER], &s->water) && ApplyWind(r, entries[POOL_WIND], &s->wind);
    // Also a half-read record's names become references, which the destruction releases.
    EnvSettingsInternBorrowed(s);
    return read;
}

bool ReadBase(Reader * r) {
    const uint8_t * p;
    if (!r->Tag(TAG_BASE) || !(p = r->Take(BASE_RECORD)))
        return false;
    EnvSettings & base = r->env->base.settings;
    base.sunElevation = float(p[INDEX_RECORD]) * ANGLE_STEP;
    if (!ApplyIndices(*r, p, &base))
        return false;
    // The base owns every group whatever its indices were, so this replaces the bits ApplyIndices
    // set.
    base.groupFlags = 0xFFFFFFFF;
    return true;
}

bool ReadRegions(Reader * r) {
    uint32_t count = 0;
    const uint8_t * records;
    if (!r->Tag(TAG_REGIONS) || !r->Count(&count) || !(records = r->Take(REGION_RECORD * count)))
        return false;
    r->env->regions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t * p = records + REGION_RECORD * i;
        auto region = std::make_unique<EnvRegion>();
        // ApplyIndices overwrites every group afterwards, so what a region keeps from this copy is
        // the base's sun elevation.
        EnvSettingsAssign(&region->settings, r->env->base.settings);
        EnvSettings & s = region->settings;
        // The copy brought the base's full mask, and ApplyIndices only adds bits.
        s.groupFlags = 0;
        s.x = float(Read<int32_t>(p + 16));
        s.y = float(Read<int32_t>(p + 20));
        // Converted to float before squaring, since a radius of 100000 squared is 1e10, beyond 32
        // bits.
        const float inner = float(Read<uint32_t>(p + 24)), outer = float(Read<uint32_t>(p + 28));
        s.innerRadiusSq = inner * inner;
        s.outerRadiusSq = outer * outer;
        region->index = int32_t(i);
        // Handed to the environment before its groups are read, so a failure below leaves the
        // region owned by the object that gets freed. The reference s stays valid because only the
        // pointer moves.
        r->env->regions.push_back(std::move(region));
        if (!ApplyIndices(*r, p, &s))
            return false;
    }
    return true;
}

bool ReadTags(Reader * r) {
    uint32_t count = 0;
    const uint8_t * records;
    if (!r->Tag(TAG_TAGS) || !r->Count(&count) || !(records = r->Take(TAG_RECORD * count)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t * p = records + TAG_RECORD * i;
        const uint16_t target = Read<uint16_t>(p + 2);
        // At most 65535 regions can be counted, so the highest index is 65534 and never collides
        // with the base marker.
        if (target != TAG_BASE_TARGET && target >= r->env->regions.size())
            return false;
        const int32_t index = target == TAG_BASE_TARGET ? -1 : int32_t(target);
        // The multimap keeps several tags with the same id. Its elements don't move when it grows,
        // so the pointer stored in the region below stays valid; a vector would break this.
        const auto tag = r->env->tags.insert({Read<uint16_t>(p), {Read<uint16_t>(p), index, (p[4] & 1) != 0}});
        // With several tags on one target, the last one read is kept here.
        r->Region(index).tag = &tag->second;
    }
    return true;
}

bool ReadPolygons(Reader * r) {
    // Polygons are optional: this peeks at the next byte and leaves the cursor alone when another
    // tag follows.
    if (r->at == r->end || *r->at != TAG_POLYGONS)
        return true;
    uint32_t count = 0;
    if (!r->Tag(TAG_POLYGONS) || !r->Count(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t * p = r->Take(3);
        if (!p)
            return false;
        const uint32_t points = p[0], index = Read<uint16_t>(p + 1);
        const uint8_t * q = r->Take(8 * size_t(points));
        if (!q || index >= r->env->regions.size())
            return false;
        EnvRegion & region = *r->env->regions[index];
        for (uint32_t k = 0; k < points; ++k) {
            const Vec2 point = {Read<float>(q + 8 * k), Read<float>(q + 8 * k + 4)};
            // Written as a negated "less than" so that NaN, which fails every comparison, is
            // rejected as well.
            if (!(std::fabs(point.x) < POINT_LIMIT && std::fabs(point.y) < POINT_LIMIT))
                return false;
            region.polygon.push_back(point);
        }
        // A polygon without points leaves the region a circle with the centre and radii of its
        // record.
        if (region.polygon.empty())
            continue;
        Vec2 centre;
        // The centroid call also replaces the outer radius read from the record, while
        // innerRadiusSq stays and serves as the squared fade width.
        MathPolygonCentroid(region.polygon.data(), region.polygon.size(), &centre, &region.settings.outerRadiusSq);
        region.settings.x = centre.x;
        region.settings.y = centre.y;
    }
    return true;
}

} // namespace
} // namespace IEnvImport

EnvObject * EnvImport(size_t size, const uint8_t * body, const wchar_t * names) {
    using namespace IEnvImport;
    // The size test has to precede the two header reads, which need eight bytes.
    if (!body || size < 8 || Read<uint32_t>(body) != ENV_SECTION_SIGNATURE ||
        (Read<uint32_t>(body + 4) & 0xFFFF) != ENV_SECTION_VERSION)
        return nullptr;
    auto * env = new EnvObject;
    // The version word's low half is the version, and a non-zero high half selects the 16-byte sky
    // entry: 0x00010010 is version 16 with haze offset.
    Reader r{body + 8, body + size, {}, {}, (Read<uint32_t>(body + 4) >> 16) ? SKY_WITH_HAZE : 15, env};
    ListNames(names, &r.names);
    const bool read = ReadPools(&r) && ReadBase(&r) && ReadRegions(&r) && ReadTags(&r) && ReadPolygons(&r) &&
                      r.Tag(TAG_END);
    if (!read) {
        EnvFreeUnbound(env);
        return nullptr;
    }
    return env;
}
