// Model files: container types, streams, chunk ids, section flags and every fixed-size record
// of the archive copy (chunks 3000-3009) and of the bloated and collision streams (4000-4014).
// All records are packed little-endian; readers copy them out through CMdlCursor.
//
// Section meanings beyond their framing:
//   geometry 0x40   light animations {word, light number, a, b, c, d} and their keys
//   geometry 0x100  visibility groups: records of k (kind, index) items
//   anim 0x20       texture animations        anim 0x40    colour-with-alpha tracks
//   anim 0x400      scalar tracks             anim 0x800   framed tracks, kept with no reader
//   anim 0x1000     four-float tracks         anim 0x2000  byte tracks
//   anim 0x8000     triggers                  (a track record's first word is its key)
//   string tables   4005 texture names, 4006 sound names, 4013 compiled-material names,
//                   4014 names of spawned models
// A mesh group's bone count is 1-4; the mesh's extra bytes are the slot list of those bones.
#pragma once
#include <cstdint>

enum : uint8_t {
    MDL_FILE_TYPE_MODEL    = 2,
    MDL_FILE_TYPE_UI_MODEL = 5,  // also carries the two user-interface impostor images
};

enum : uint32_t {
    MDL_STREAM_ARCHIVE        = 0,
    MDL_STREAM_UI_IMAGE       = 1,
    MDL_STREAM_BLOATED_MODEL  = 2,
    MDL_STREAM_COLLISION      = 11,
    MDL_STREAM_UI_IMAGE2      = 12,
};

enum ModelChunkId : uint32_t {
    MDL_CHUNK_GEOMETRY_PACKED   = 3000,
    MDL_CHUNK_ANIM_PACKED       = 3001,
    MDL_CHUNK_COLLISION_PACKED  = 3002,
    MDL_CHUNK_TEXTURE_NAMES_V   = 3003,
    MDL_CHUNK_SOUND_NAMES_V     = 3004,
    MDL_CHUNK_ANIM_FILES        = 3005,
    MDL_CHUNK_DATA_BLOCK_V      = 3006,
    MDL_CHUNK_RECORD_LIST_V     = 3007,
    MDL_CHUNK_MATERIAL_NAMES_V  = 3008,
    MDL_CHUNK_SPAWN_NAMES_V     = 3009,
    MDL_CHUNK_GEOMETRY          = 4000,
    MDL_CHUNK_ANIM              = 4001,
    MDL_CHUNK_UI_IMAGE          = 4003,
    MDL_CHUNK_COLLISION         = 4004,
    MDL_CHUNK_TEXTURE_NAMES     = 4005,
    MDL_CHUNK_SOUND_NAMES       = 4006,
    MDL_CHUNK_SIZE_RECORDS      = 4007,
    MDL_CHUNK_ANIM_FILE_NAMES   = 4008,
    MDL_CHUNK_DATA_BLOCK        = 4009,
    MDL_CHUNK_UI_IMAGE2         = 4010,
    MDL_CHUNK_RECORD_LIST       = 4011,
    MDL_CHUNK_FLAG_WORDS        = 4012,
    MDL_CHUNK_MATERIAL_NAMES    = 4013,
    MDL_CHUNK_SPAWN_NAMES       = 4014,
};

constexpr uint32_t MDL_FORMAT_VERSION = 38;
constexpr uint32_t MDL_BLOCK_VERSION = 1;      // 3003-3009, 4009, 4011
constexpr uint32_t MDL_COLLISION_VERSION = 2;  // 3002, 4004

// Optional geometry sections (geometry header +8), in their stored order below.
enum : uint32_t {
    MDL_GEO_LIGHTS      = 0x2,
    MDL_GEO_LIGHT_ANIMS = 0x40,
    MDL_GEO_CLOTH       = 0x20,
    MDL_GEO_LIGHTNING   = 0x80,
    MDL_GEO_MESHES      = 0x8,
    MDL_GEO_COLLISION   = 0x10,
    MDL_GEO_0X400       = 0x400,  // no reader: the loader refuses a model that has any
    MDL_GEO_STREAKS     = 0x200,
    MDL_GEO_VIS_GROUPS  = 0x100,
    MDL_GEO_CLOUDS      = 0x4,
};

// Optional animation sections (animation header +8).
enum : uint32_t {
    MDL_ANIM_LINKS        = 0x8,
    MDL_ANIM_BONES        = 0x10,
    MDL_ANIM_TEX_ANIMS    = 0x20,
    MDL_ANIM_COLOR_TRACKS = 0x40,
    MDL_ANIM_VISIBILITY   = 0x80,
    MDL_ANIM_EVENTS       = 0x100,
    MDL_ANIM_SOUNDS       = 0x200,
    MDL_ANIM_SCALAR       = 0x400,
    MDL_ANIM_FRAMED       = 0x800,
    MDL_ANIM_FLOAT4       = 0x1000,
    MDL_ANIM_BYTE         = 0x2000,
    MDL_ANIM_DEFORMERS    = 0x4000,
    MDL_ANIM_TRIGGERS     = 0x8000,
};

// A sound effect naming this sequence id plays with any sequence.
constexpr uint32_t MDL_SOUND_ANY_SEQUENCE_ID = 0xd3bdf2c9;
constexpr uint32_t MDL_SOUND_ANY_SEQUENCE = 0x10000;

#pragma pack(push, 1)

struct MdlGeoHeaderPacked {  // chunk 3000
    uint32_t version;
    uint32_t word4;
    uint32_t sections;
    uint32_t value1;
    uint32_t value2;
    uint32_t word20;
    uint8_t  textureCount;
    uint8_t  materialCount;
    uint16_t constantCount;
    uint8_t  stageCount;
    uint8_t  stageRefCount;
    uint16_t vectorCount;
    uint32_t slotFlag;
    uint32_t flags;
    float    reduceError1;
    float    reduceError2;
};
static_assert(sizeof(MdlGeoHeaderPacked) == 48);

struct MdlGeoHeader {  // chunk 4000
    MdlGeoHeaderPacked packed;
    uint8_t  lightCount;
    uint8_t  streakCount;
    uint8_t  streakPointCount;
    uint8_t  zero;
    uint32_t cloudBytes;
    uint32_t cloudCount;
    uint32_t emitterCount;
    uint32_t obstacleCount;
    uint32_t meshCount;
    uint32_t visGroupCount;
    uint16_t collisionMeshCount;
    uint16_t count0x400;
    uint16_t lightAnimCount;
    uint16_t lightningCount;
};
static_assert(sizeof(MdlGeoHeader) == 84);

struct MdlLight {
    uint8_t type;       // 0 point, 1 directional
    uint8_t colour[3];  // blue, green, red
    float   intensity;
    float   rangeStart;
    float   rangeEnd;   // 0: no range
    uint8_t data[12];
};
static_assert(sizeof(MdlLight) == 28);

struct MdlLightAnimHead {  // then a keys of 3 bytes, b, c and d keys of 4 bytes
    uint32_t word;
    uint32_t light;
    uint32_t a, b, c, d;
};
static_assert(sizeof(MdlLightAnimHead) == 24);

struct MdlTextureEntry {
    uint8_t  flags;
    uint8_t  sortOrder;  // low 7 bits
    uint32_t reference;
    uint8_t  kind;
    uint8_t  stageCount;
};
static_assert(sizeof(MdlTextureEntry) == 8);

struct MdlMaterialEntry {
    uint8_t  flags;
    uint8_t  nameIndex;
    uint32_t value;
    uint8_t  stageRefCount;
    uint8_t  constantCount;
    uint8_t  vectorCount;
};
static_assert(sizeof(MdlMaterialEntry) == 9);

struct MdlClothHeadCommon {  // the first 26 bytes of both cloth heads
    uint32_t words1;      // A1
    uint32_t words2;      // A2
    uint32_t material;    // texture entries first, then material entries
    uint8_t  flags;       // 0x40 bindings for every vertex, 0x2 simulate the full mesh, 0x1 two-sided
    float    stiffness;   // divides the wind, scales the weight
    uint8_t  value17;     // simulation steps per animation step, 1-31
    uint8_t  bend;
    uint8_t  texSets;
    uint16_t vertexCount;
    uint32_t indexCount;
};
static_assert(sizeof(MdlClothHeadCommon) == 26);

struct MdlClothHeadPacked {  // 0x20 section, archive copy
    MdlClothHeadCommon common;
    uint16_t pinnedCount;
    uint8_t  colliderCount;
    uint16_t weightCount;
};
static_assert(sizeof(MdlClothHeadPacked) == 31);

struct MdlClothHead {  // 0x20 section, bloated
    MdlClothHeadCommon common;
    uint32_t pinnedCount;
    uint32_t colliderCount;
    uint16_t weightCount;
    uint16_t fullConstraintCount;
    uint16_t simConstraintCount;
    uint16_t simVertexCount;
    uint32_t simIndexCount;
};
static_assert(sizeof(MdlClothHead) == 46);

constexpr uint32_t MDL_CLOTH_ALL_BINDINGS = 0x40;
constexpr uint32_t MDL_CLOTH_FULL_MESH = 0x2;
constexpr uint32_t MDL_CLOTH_DOUBLE_SIDED = 0x1;
constexpr uint32_t MDL_CLOTH_COLLIDER_BYTES = 36;

struct MdlClothCollider {
    uint32_t slot;  // render-model transform slot
    uint32_t kind;  // 0 capsule, 1 plane, 2 sphere
    float    point[3];
    float    vector[3];
    float    radius;
};
static_assert(sizeof(MdlClothCollider) == MDL_CLOTH_COLLIDER_BYTES);

struct MdlClothWeight {
    uint16_t vertex;
    uint8_t  weight;
};
static_assert(sizeof(MdlClothWeight) == 3);

struct MdlMeshHeadPacked {  // 0x8 section, archive copy
    uint32_t flags;  // 0x2 no first reduction, 0x4 no second, 0x8 tangents, 0x10 binormals, 0x20 mark
    uint16_t value;
    uint16_t unused;
    uint32_t indexCount;
    uint32_t vertexCount;
    uint32_t texSets;
    uint32_t groupCount;
    uint32_t slotCount;   // extra bytes: the slot list of the groups' bones
    uint32_t seamCount;
};
static_assert(sizeof(MdlMeshHeadPacked) == 32);

struct MdlMeshHead {  // 0x8 section, bloated
    uint16_t value;
    uint16_t mark;
    uint32_t indexCount;
    uint32_t lodIndexCount1;
    uint32_t lodIndexCount2;
    uint32_t vertexCount;
    uint32_t vertexCode;  // model vertex code
    uint32_t groupCount;
    uint32_t slotCount;
    uint32_t seamCount;
};
static_assert(sizeof(MdlMeshHead) == 36);

enum : uint32_t {
    MDL_MESH_NO_LOD1  = 0x2,
    MDL_MESH_NO_LOD2  = 0x4,
    MDL_MESH_TANGENTS = 0x8,
    MDL_MESH_BINORMALS = 0x10,
    MDL_MESH_MARK     = 0x20,
};

struct MdlSeamItem {  // the first word is a vertex number of the mesh
    uint16_t vertex;
    uint16_t word2;
    uint32_t word4;
    uint32_t word8;
};
static_assert(sizeof(MdlSeamItem) == 12);

struct MdlLightning {
    uint16_t flags;     // 0x4: every bolt its own texture phase
    uint16_t segments;  // at least 1
    int32_t  bone;      // -1: none
    uint32_t material;  // texture entries first, then material entries
    float    lifeMinimum;  // above 0, the maximum not below it
    float    lifeMaximum;
    float    flicker;
    float    scroll;
    float    textureLength;
    float    halfWidth;
    float    displacement;
    uint32_t startCount;
    uint32_t endCount;
};
static_assert(sizeof(MdlLightning) == 48);
constexpr uint32_t MDL_LIGHTNING_PHASE = 0x4;
struct MdlLightningStart {
    uint32_t linkKey;  // the link location it starts from
    uint32_t shape;
    float    interval;
    float    spread[2];
    uint32_t targetMask;
};
static_assert(sizeof(MdlLightningStart) == 24);
struct MdlLightningEnd {
    uint32_t linkKey;
    uint32_t shape;
    float    spread[2];
};
static_assert(sizeof(MdlLightningEnd) == 16);

struct MdlCollisionMeshHead {  // then indices (uint16) and positions (three floats)
    uint32_t indexCount;
    uint32_t vertexCount;
};
static_assert(sizeof(MdlCollisionMeshHead) == 8);

struct MdlGeo0x400Head {  // then b × 12 + a × 2 bytes
    uint32_t word;
    uint32_t a;
    uint32_t b;
};
static_assert(sizeof(MdlGeo0x400Head) == 12);

struct MdlStreak {
    uint32_t material;  // texture entries first, then material entries
    uint32_t word1;
    int32_t  bone;  // -1: none
    uint32_t word3;
};
static_assert(sizeof(MdlStreak) == 16);
struct MdlStreakPoint {
    uint32_t streak;     // below the streak count
    uint32_t flags;      // bits 0-2 the trail's kind, 0x8 colour at the primary time
    float    duration;   // above 0
    float    spacing;    // above 0
    float    textureScale;
    uint32_t links[2];   // link-location keys of the two points
    uint32_t colorKey;   // colour track, 0 for none
    float    directions[6];  // the two points' direction vectors in the space of their bone
    uint8_t  data[28];
};
static_assert(sizeof(MdlStreakPoint) == 84);

struct MdlVisItem {
    uint32_t kind;
    uint32_t index;
};
static_assert(sizeof(MdlVisItem) == 8);

struct MdlCloud {
    uint32_t flags;     // the particle cloud's creation flags
    int32_t  bone;      // -1: none
    uint32_t material;  // texture entries first, then material entries
    float    size;
    float    lifeMinimum;  // word 4: above 0, the maximum not below it
    float    lifeMaximum;
    float    force[3];
    float    acceleration[3];
    float    drag;
    uint32_t scaleKey;  // scalar track of the particle size, 0 for none
    uint32_t columns;   // texture cells; 0: the next four are 0
    uint32_t rows;
    uint32_t firstCell;
    uint32_t cellCount;
    float    cellsPerSecond;
    uint32_t word19;
    uint32_t emitterCount;
    uint32_t obstacleCount;
};
static_assert(sizeof(MdlCloud) == 88);

struct MdlEmitter {  // words 6-19: interval, then ranges and a vector as particle clouds take them
    uint8_t  data[16];
    uint32_t linkKey;
    uint32_t word5;
    float    interval;
    float    radius[2];
    float    velocity[3];
    float    inherit[2];
    float    radialSpeed[2];
    float    randomVelocity[2];
    float    mass[2];
};
static_assert(sizeof(MdlEmitter) == 80);

struct MdlObstaclePlane {
    float normal[3];
    float offset;
};
static_assert(sizeof(MdlObstaclePlane) == 16);

struct MdlAnimHeaderPacked {  // chunk 3001
    uint32_t version;
    uint32_t word4;
    uint32_t sections;
    uint32_t modelSignature;
    uint32_t visSignature;
    uint32_t sizeRecordCount;
    uint32_t sequenceCount;
    uint32_t flags;
    float    fadeDistance;
    uint32_t value36;
    uint32_t value40;
};
static_assert(sizeof(MdlAnimHeaderPacked) == 44);

struct MdlAnimHeader {  // chunk 4001
    MdlAnimHeaderPacked packed;
    uint32_t boneTrackCount;
    uint32_t boneValue;
    uint32_t linkCount;
    uint32_t visTrackCount;
    uint16_t eventCount;
    uint16_t triggerCount;
    uint32_t soundCount;
    uint32_t soundExtraCount;
    uint32_t texAnimCount;
    uint32_t texAnimValue;
    uint16_t colorTrackCount;
    uint16_t deformerCount;
    uint8_t  scalarCount;
    uint8_t  framedCount;
    uint8_t  byteTrackCount;
    uint8_t  float4Count;
};
static_assert(sizeof(MdlAnimHeader) == 88);

struct MdlSizeRecord {
    uint32_t kind;  // 0, 1 or 2
    float    values[3];
};
static_assert(sizeof(MdlSizeRecord) == 16);

struct MdlLinkLocation {
    uint32_t key;
    uint8_t  data[20];
};
static_assert(sizeof(MdlLinkLocation) == 24);

struct MdlBoneTrackHead {
    uint32_t words[4];
};
static_assert(sizeof(MdlBoneTrackHead) == 16);

struct MdlBoneTrackHeadPacked {
    uint32_t words[4];
    uint16_t positionKeys;
    uint16_t rotationKeys;
    uint16_t scaleKeys;
};
static_assert(sizeof(MdlBoneTrackHeadPacked) == 22);

struct MdlKeyCounts {  // head of a bone track's key block
    uint16_t positions;
    uint16_t rotations;
    uint16_t scales;
};
static_assert(sizeof(MdlKeyCounts) == 6);

struct MdlVec3 { float x, y, z; };
static_assert(sizeof(MdlVec3) == 12);
struct MdlQuat { float x, y, z, w; };
static_assert(sizeof(MdlQuat) == 16);

struct MdlSequencePacked {
    uint32_t id;
    uint32_t start;
    uint32_t end;
    uint8_t  firstEvent;
    uint8_t  endEvent;
    uint32_t c;
    uint32_t d;
};
static_assert(sizeof(MdlSequencePacked) == 22);

struct MdlSequence {
    uint8_t  sourceFile;  // 0: the model's own; k: the k-th name of chunk 4008
    uint32_t id;
    uint32_t start;
    uint32_t end;
    uint8_t  firstEvent;
    uint8_t  endEvent;
    uint32_t d;
    uint32_t c;
};
static_assert(sizeof(MdlSequence) == 23);

struct MdlSoundPacked {
    uint32_t a;  // sort key within a sequence
    uint32_t sequenceId;
    uint16_t occurrence;
    uint8_t  b;
    uint32_t c;
    uint16_t d, e, f;
};
static_assert(sizeof(MdlSoundPacked) == 21);

struct MdlSoundPackedOld {  // occurrence in one byte
    uint32_t a;
    uint32_t sequenceId;
    uint8_t  occurrence;
    uint8_t  b;
    uint32_t c;
    uint16_t d, e, f;
};
static_assert(sizeof(MdlSoundPackedOld) == 20);

constexpr uint32_t MDL_SOUND_COUNT_MASK = 0xffff;
constexpr uint32_t MDL_SOUND_WIDE_RECORDS = 0x10000;

struct MdlSoundBody {
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint16_t d, e, f;
};
static_assert(sizeof(MdlSoundBody) == 18);

struct MdlSoundExtra { uint8_t data[12]; };
static_assert(sizeof(MdlSoundExtra) == 12);

struct MdlTexAnimHeadPacked {
    uint8_t  head[20];
    uint16_t a;
    uint16_t b;
};
static_assert(sizeof(MdlTexAnimHeadPacked) == 24);
struct MdlTexAnimHead { uint8_t head[20]; };
static_assert(sizeof(MdlTexAnimHead) == 20);
struct MdlTexAnimKey { uint8_t data[12]; };
static_assert(sizeof(MdlTexAnimKey) == 12);

struct MdlTrackHead {  // 0x40, 0x400, 0x800, 0x1000, 0x2000 records: key, then k keys
    uint32_t key;
    uint32_t count;
};
static_assert(sizeof(MdlTrackHead) == 8);
struct MdlByteKey { uint32_t time; uint8_t value; };
static_assert(sizeof(MdlByteKey) == 5);
struct MdlFloat4Key { uint32_t time; float values[4]; };
static_assert(sizeof(MdlFloat4Key) == 20);

struct MdlDeformerHead {  // then count bone numbers counted from 1
    uint32_t word;
    uint32_t sequenceId;
    uint32_t key;
    uint32_t count;
};
static_assert(sizeof(MdlDeformerHead) == 16);

struct MdlVisTrackHead {  // then count key times
    uint32_t group;
    uint32_t count;
    uint32_t word;
};
static_assert(sizeof(MdlVisTrackHead) == 12);

struct MdlFlagWords {  // chunk 4012
    uint32_t one;
    uint32_t geometryFlags;
    uint32_t animFlags;
};
static_assert(sizeof(MdlFlagWords) == 12);

struct MdlCollisionRecord { uint8_t data[16]; };  // 3002/4004
static_assert(sizeof(MdlCollisionRecord) == 16);

struct MdlRecordListHead {  // 3007/4011 records: then count items of 16 bytes
    uint32_t word;
    uint32_t count;
};
static_assert(sizeof(MdlRecordListHead) == 8);

#pragma pack(pop)
