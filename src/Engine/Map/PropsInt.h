// What the props' files share: the section's records, the object and its props.
#pragma once
#include "Engine/Map/Props.h"
#include "Base/rtl/MemPool.h"
#include "Engine/Services/Partition.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr uint32_t PROPS_SIGNATURE = 0x39583392;
constexpr uint8_t  PROPS_VERSION = 17;
constexpr uint8_t  PROPS_VERSION_ALSO = 18;
constexpr size_t   PROPS_HEADER = 5;
constexpr uint32_t PROPS_TAG_RECORDS = 0, PROPS_TAG_PATH_POINTS = 1, PROPS_TAG_PATH_OWNERS = 2,
                   PROPS_TAG_PATH_PAIRS = 3, PROPS_TAG_KEYS = 4, PROPS_TAG_OVERRIDES = 6, PROPS_TAG_END = 255;
// Positions beyond this would not floor to a whole number of the partition's kind.
constexpr float PROPS_MAX_COORDINATE = 2097151.0f;
constexpr float PROPS_DEFAULT_RADIUS = 200.0f;

enum : uint32_t {
    PROP_NO_OUTLINE = 0x01,
    PROP_GLOBAL = 0x02,
    PROP_KEYED_FADES = 0x04,
    PROP_POINT_LIGHT = 0x08,
    PROP_NEVER_FADES = 0x10,
    PROP_CUBE_MAP = 0x20,
    PROP_POST_TEXTURE = 0x40,
    PROP_MARKED = 0x80,
};

#pragma pack(push, 1)
struct PropStrippedRecord {
    uint16_t path;
    float    position[3];
    uint8_t  angles[3];
    uint8_t  scale;
    uint8_t  flags;
    uint8_t  extraCount;  // (s16, s16) offsets follow
};
struct PropBloatedRecord {
    uint16_t path;
    float    position[3];
    float    up[3];
    float    forward[3];
    float    scale;
    float    radius;
    uint8_t  flags;
    uint8_t  extraCount;  // (f32, f32) points follow
};
struct PropKeyRecord {
    uint16_t key;
    uint16_t prop;
};
struct PropOverrideRecord {
    uint16_t prop;
    uint16_t path;
};
#pragma pack(pop)
static_assert(sizeof(PropStrippedRecord) == 20);
static_assert(sizeof(PropBloatedRecord) == 48);
static_assert(sizeof(PropKeyRecord) == 4 && sizeof(PropOverrideRecord) == 4);
constexpr size_t PROPS_PATH_POINT = 24, PROPS_PATH_OWNER = 2, PROPS_PATH_PAIR = 8;

enum : uint32_t { PROP_FILE_BOUNDS_READ = 0x1, PROP_FILE_NEVER_FADES = 0x2 };

struct PropModelFile {
    std::wstring path;
    float        radius = 0.0f;
    float        top = 0.0f;
    float        bottom = 0.0f;
    uint32_t     flags = 0;
};

struct PropKey {
    uint32_t key;
    uint32_t prop;
};

namespace IProps {

struct Prop {
    uint16_t         colourAdjust = 0;
    uint16_t         texturePainter = 0;
    PartitionEntry   cell;  // its marks are the two query stamps
    uint32_t         index = 0;
    Vec3             position{};
    Vec3             forward{};
    Vec3             up{};
    float            scale = 1.0f;
    PropModelFile *  file = nullptr;
    HandleRec *      model = nullptr;
    uint32_t         animationKey = 0;
    uint32_t         frameStamp = 0;
    uint32_t         firstRenderModel = 0;
    uint32_t         renderModelCount = 0;
    uint32_t         sequence[2] = {};
    uint32_t         flags = 0;
    float            opacity = 1.0f;
    float            fadeDelay = 1.5f;
    uint32_t         extraCount = 0;
    uint32_t         extraStart = 0;
    const PropKey *  key = nullptr;
    bool             hasOverride = false;
    std::wstring     textureOverride;
    float            radius = 0.0f;  // the partition's
};

struct ColourAdjust {
    uint32_t hash;
    float    values[5];
};

struct Painter {
    uint32_t       user;
    PropsPainterFn painter;
};

} // namespace IProps

struct Props {
    std::vector<IProps::Prop *> props;
    MemPool                     pool;
    std::unordered_map<std::wstring, std::unique_ptr<PropModelFile>> files;  // by the lower-case path
    std::vector<PropKey>         keys;
    std::unordered_map<uint32_t, uint32_t> keyIndex;  // key to its first entry of keys
    std::vector<Vec2>            extraPoints;
    std::vector<uint8_t>         pathPoints;  // kept after a bloat only
    std::vector<uint16_t>        pathOwners;
    std::vector<Vec2>            pathPairs;

    Vec3     eye{};
    Vec3     toFocus{};
    float    distance = 0.0f;
    Vec3     direction{};
    float    maxViewDistance = 0.0f;
    CPartition partition;
    uint32_t visLevel = 3;
    int32_t  radiusCells = 0;
    uint32_t queryCounter = 0;
    std::vector<PartitionSeenCell> seenCells;  // the query's, reused every frame
    std::vector<IProps::Prop *> globals;
    std::vector<IProps::Prop *> visible;
    std::vector<IProps::Prop *> reflection;
    std::vector<HandleRec *>    frameModels;
    uint32_t frameCounter = 1;
    bool     fadingDisabled = false;
    uint32_t debugMode = 6;
    HandleRec * postTexture = nullptr;
    // Entry 0 of each table is none; a prop holds a 16-bit index.
    std::vector<IProps::ColourAdjust> colourAdjusts{IProps::ColourAdjust{}};
    std::vector<IProps::Painter>      painters{IProps::Painter{}};
};

inline bool PropsCoordinateOk(float v) {
    return std::isfinite(v) && std::fabs(v) <= PROPS_MAX_COORDINATE;
}

// The prop made from a bloated record with the model path; placed in the partition or the
// global list.
IProps::Prop * PropCreate(Props * props, const PropBloatedRecord & record, const wchar_t * path);
void           PropPlace(Props * props, IProps::Prop * prop, float radius);
// Makes the prop's model instance on its first sight.
void           PropBuildModel(Props * props, IProps::Prop * prop);
void           PropsApplyDebugMode(IProps::Prop * prop, uint32_t mode, uint32_t previous);
void           PropsApplyLook(Props * props, IProps::Prop * prop);
// The main pass: animates the visible props into the frame's list and hands them on.
void           PropsAnimate(Props * props, uint32_t frameKey, float elapsed, std::vector<HandleRec *> * list,
                            std::vector<HandleRec *> * reflectionList);
void           PropsUpdateOpacity(Props * props, IProps::Prop * prop, float elapsed);
// The key model paths are kept by.
std::wstring PropsLowerPath(const wchar_t * path);
// The names of a dependency list, in order.
std::vector<const wchar_t *> PropsSplitPaths(const wchar_t * paths);
