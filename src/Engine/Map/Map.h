// World map: the expanders the content delivery calls for fetched files, and the queries the
// sound occlusion makes of the current map.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Services/MsProgress.h"

#include <cstdint>
#include <vector>

// Bloats a stored map file (chunk-container type 3) into `output` (null: a temporary) and writes
// it as the file's cache stream, reporting progress to the callback; false (logged) when it does
// not convert or cannot be written.
bool MapBloatFile(uint32_t fileId, uint32_t size, const void * data, TArray<uint8_t> * output, MsProgressProc callback,
                  void * user);
// Bloats a terrain texture ("QTTX" first) into `output`; left empty when it does not bloat.
void MapBloatTerrainTexture(uint32_t size, const void * data, TArray<uint8_t> * output);

// True when the calling thread has a current map.
bool MapIsOpen();

// Opens the map file of that name as the calling thread's current map (the previous one goes),
// reporting the load's steps to `progress`; when it does not load and `createDefault`, a default
// map of 6,144 units a side centred on the origin. False (logged) when no map was made.
bool     MapOpen(const wchar_t name[], uint32_t kind, bool createDefault, MsProgress * progress);
// The user interface's entry: a client map, the default one when the file does not load.
bool     MapOpenWithProgress(const wchar_t name[], MsProgressProc callback, void * user);
// Fades every sound out and lets the current map go; nothing without one.
void     MapClose();
void     MapSetId(uint32_t id);
uint32_t MapGetId();

// The frame cycle of the current map, once per rendered frame in this order. The update follows
// the camera (`direction` gets the unit view direction), places the sound listener and runs the
// sound engine's update.
void MapUpdate(const Vec3 & eye, const Vec3 & target, float elapsed, const Vec3 & up, Vec3 * direction);
// Whether an update ran the sound engine's update since the last call.
bool MapTakeSoundUpdated();
// The mirrored pass into the water's reflection; nothing while no water is in view.
void MapDrawReflection(uint32_t count, HandleRec * const models[], float elapsed);
// The main pass: appends the map's models to `list`, bound to the current view (as are `list2`'s),
// for the caller to render. `waterFlag` (with `clearColor`) reports whether water is in view and
// the colour to clear with.
struct MapDrawParams {
    float      elapsed;
    uint32_t * waterFlag;
    uint32_t * clearColor;
};
void MapDraw(std::vector<HandleRec *> * list, std::vector<HandleRec *> * list2, const MapDrawParams & params);
// Loads a look-at view on the view stack. Flags (not 0): 1 without the horizontal translation,
// 2 without the vertical one, 4 mirrored about the plane z = `level`.
void MapSetupView(uint32_t flags, const Vec3 & eye, const Vec3 & target, const Vec3 & up, float level);
// One still frame of the map from that camera, with the current projection and view: into
// `texture` (a render target, cleared first) or, without one, into the current scene; without
// overlays. The camera of the last update is updated for again afterwards.
void MapRenderScene(const Vec3 & eye, const Vec3 & target, const Vec3 & up, HandleRec * texture);

// The "Mission" section of the current map (there must be one): its two camera vectors, eye
// then target; a point of list 0-2, null past the end; the number of points in a list.
struct MapMissionPoint;
void                    MapGetMissionVectors(Vec3 * eye, Vec3 * target);
const MapMissionPoint * MapGetMissionPoint(uint32_t list, uint32_t index);
uint32_t                MapGetMissionPointCount(uint32_t list);
// Whether the way from `from` to `to` hits the map's sight shapes (and the terrain with flag
// 0x10), with the nearest hit as a fraction of the way; two equal points hit nothing.
bool MapQueryLineOfSight(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction);

// The ground altitude under (x, y) on `plane` for a body of `radius`, with the ground's normal
// (z points down; `normal` may be null); false, with 0, when there is no ground there. A point
// outside the map's rectangle is answered for the nearest point 1 unit inside it.
bool MapQueryAltitude(float x, float y, uint32_t plane, float radius, float * altitude, Vec3 * normal);

// Graphics preferences, process-wide: 0 the visibility debug mode, 1 reflections (0..3), 2 terrain
// quality, 3 high detail (no level-of-detail reduction for environment, ground cover, props,
// terrain and models; any value but 0 is on).
enum : uint32_t {
    MAP_PREF_VIS_DEBUG = 0,
    MAP_PREF_REFLECTIONS = 1,
    MAP_PREF_TERRAIN_QUALITY = 2,
    MAP_PREF_NO_LOD = 3,
};
void    MapSetGraphicsPref(uint32_t type, int32_t value);
// The value last set of type 0, 1 or 2.
int32_t MapGetGraphicsPref(uint32_t type);
// The current map's terrain takes the terrain preferences; nothing without a map or terrain.
void MapApplyTerrainPrefs();

// The terrain's height at a point (z points down), without props; points outside the rectangle
// are answered 1 unit inside it; 0 without a map.
float    MapGetTerrainAltitude(const Vec2 & point);
// The normal of the ground at a ground point for a body of `radius`; (0, 0, -1) on a prop plane
// and without a map.
void     MapGetGroundNormal(const MapPosition & ground, Vec3 * normal, uint32_t radius);
// The ground type at a ground point: a multiple of 4, 4 for a cell of type 0, 0 none.
uint32_t MapGetGroundType(const MapPosition & ground);

// The current map's terrain grid: the size of a chunk (level 0) or a cell (level 1); the vertex
// rectangle (0, 0, width + 1, height + 1); the vertices under a world rectangle, aligned to
// `alignment` (TrnQueryCellRect); cursors over heights and cell texture indices. Without a map or
// terrain: empty rectangles, false and cursors over nothing.
Vec2     MapGetTerrainCellSize(uint32_t level);
CellRect MapGetTerrainExtent();
bool     MapQueryTerrainRect(const RectF & rect, uint32_t alignment, CellRect * out, int32_t centre[2],
                             int32_t counts[2]);
void     MapIterTerrainHeights(MapIter * cursor, const CellRect & vertices);
void     MapIterTerrainCells(MapIter * cursor, const CellRect & vertices);
// The terrain's texture table and its count; its ground-type table and the number of texture
// indices; a new reference to the texture of the chunk holding cell (x, y). Null without them.
const uint16_t * MapGetTerrainTextureTable(uint32_t * count);
const uint32_t * MapGetTerrainGrid(uint32_t * count);
HandleRec *      MapGetTerrainChunkTexture(int32_t x, int32_t y);
// The terrain's task budget mode 0..2 and its debug display (chunk borders).
void     MapSetTerrainUpdateMode(uint32_t mode);
void     MapToggleTerrainDebug();
// The water surface's z (z points down; without a map's water far below everything) and the
// environment's water kind 0-3.
float    MapGetWaterLevel();
uint32_t MapEnvGetWaterMode();
// Whether the ray from `origin` along the unit `direction` meets the terrain within `*length`;
// shortens `*length` to the hit.
bool     MapIntersectTerrain(const Vec3 & origin, const Vec3 & direction, float * length);
// The ray (a unit direction) against the props and the terrain within 25,000 units: the point it
// meets and the path map there (0, the terrain); false, with both 0, when it meets none.
bool     MapIntersectRay(const Vec3 & origin, const Vec3 & direction, Vec3 * hit, uint32_t * plane);
// Every prop of the current map against the ray: its cylinder, then its models as drawn, within
// *fraction (shortened by each hit); the last prop whose models are hit.
bool     MapIntersectProps(const Vec3 & origin, const Vec3 & direction, float * fraction, uint32_t * prop);
// The model file of the current map's prop; null while it is not built or without it.
const wchar_t * MapGetPropFileName(uint32_t prop);
// The terrain as drawn along the line from `from` to `to` (TrnIntersectLine); false, with no
// points, when the line misses the terrain or there is none.
bool     MapQueryTerrainLine(const Vec2 & from, const Vec2 & to, std::vector<Vec3> * points);
// The visibility grids around the camera: grid 0 what the camera sees, grid 1 what it sees past
// the water plane, each at levels 0-4 of (400 >> level) cells a side, rows from the top padded to
// whole words; bit b of word w of a row is cell 32 w + b. The level's first word, and its end
// when asked.
constexpr uint32_t MAP_VIS_CELLS = 400;
constexpr uint32_t MAP_VIS_LEVELS = 5;
constexpr uint32_t MapVisRowWords(uint32_t level) { return ((MAP_VIS_CELLS >> level) + 31) / 32; }
const uint32_t * MapVisGetLevelCells(uint32_t grid, uint32_t level, const uint32_t ** end = nullptr);
// Every cell of both grids seen, as on a map's first frame.
void MapVisMarkAllVisible();
// The developers' switch of the precomputed visibility data; the grids are built anew.
void MapToggleVisDebug();
// Occluder display is a development feature this build leaves out: logs that and changes nothing.
void MapToggleOccluderDisplay();
// So are the debug texture and the path display (colour bytes blue, green, red, alpha).
void MapShowDebugTexture();
void MapTogglePathDisplay(const uint8_t colour[4]);

// The light of the map's environment: index 0 its current values, 1 the base's (the default
// settings' without a map).
struct MapLighting {
    uint8_t shadowColor[4];  // blue, green, red, alpha
    float   shadowOffset;
    uint8_t lightColor[4];
    float   intensity;
    float   sunElevation;  // radians
};
static_assert(sizeof(MapLighting) == 20);
void     MapGetLighting(uint32_t index, MapLighting * out);
// Makes the settings of the region tagged `to` those of the one tagged `from` (the base when no
// region has that tag); an unknown `to` is logged. Nothing without a map.
void     MapEnvFade(uint32_t from, uint32_t to, float seconds);
// Which light zone the models take by default: 0 the graphics core's initial one, 1 the light
// from the viewer's side, 2 the sun's copy. Nothing without a map.
void     MapEnvSetLightMode(uint32_t mode);

// The cube map of the sample nearest to the point, without a new reference; while the map has no
// sample, a grey default made on the first request and kept until the map closes (callers
// without a map share one of their own).
HandleRec * MapFindCubeMap(const Vec3 & point);
// Cube map `index` (only 1 is answered: the first sample's, when marked) with a new reference;
// null without a map.
HandleRec * MapGetCubeMap(uint32_t index);

// Terrain chunk streaming on or off, and the streaming of terrain, props, zones and map sounds.
void     MapSetTerrainUpdate(uint32_t flag);
void     MapSuspendStreaming();
void     MapResumeStreaming();

// Overlays: decals laid on the ground under a point, a disc or a turned rectangle of the terrain's
// triangles (or of a prop's, on a prop plane), with any number of texture layers. They are drawn
// with the map while not hidden and their opacity byte is not 0. A handle is a reference: the
// overlay goes with its last one (HandleClose or MapOverlayDestroy).
using HMapOverlay = HandleRec *;
// Layer flags: the alpha pulse, the alternative blend, the scale pulse, a texture flag for the
// material, the rotation.
enum : uint32_t {
    MAP_OVERLAY_ALPHA_PULSE = 0x1,
    MAP_OVERLAY_ALT_BLEND = 0x2,
    MAP_OVERLAY_SCALE_PULSE = 0x4,
    MAP_OVERLAY_TEXTURE_FLAG = 0x8,
    MAP_OVERLAY_ROTATION = 0x10,
};
// A disc of `radius` (values not above 1 become 1) with `layers` layers; `flags` may be null.
HMapOverlay MapOverlayCreate(uint32_t layers, HandleRec * const textures[], float radius, const uint32_t flags[]);
// A rectangle {x0, y0, x1, y1} around the position, each side widened to at least 1 unit (an empty
// one, which comes from content, is logged and widened too).
HMapOverlay MapOverlayCreateAt(const float rect[4], uint32_t layers, HandleRec * const textures[],
                               const uint32_t flags[]);
// Closes the creator's reference.
void        MapOverlayDestroy(HMapOverlay overlay);
// A new reference to the layer's texture (null: none).
HandleRec * MapOverlayGetTexture(HMapOverlay overlay, uint32_t layer);
void        MapOverlaySetLayerTexture(HMapOverlay overlay, uint32_t layer, HandleRec * texture);
// The animation fields of the layers: 0 alpha depth, 1 alpha phase, 2 alpha frequency, 3 scale
// depth, 4 scale phase, 5 scale frequency, 6 rotation speed (radians a second). Afterwards every
// alpha-pulsing layer has a depth in (0, 1] and a frequency >= 0, all of them the same three
// values, and every scale-pulsing layer a depth in (0, 1] and a frequency >= 0.
struct MapOverlayParam {
    uint32_t layer;
    uint32_t field;
    float    value;
};
static_assert(sizeof(MapOverlayParam) == 12);
void        MapOverlaySetLayerParams(HMapOverlay overlay, uint32_t count, const MapOverlayParam params[]);
// Colour bytes blue, green, red, alpha.
void        MapOverlaySetColor(HMapOverlay overlay, uint32_t color);
// The colour's alpha byte; 0 is not drawn.
void        MapOverlaySetOpacity(HMapOverlay overlay, uint8_t alpha);
// The texture's size factor, at most 1: the texture covers that share of the shape.
void        MapOverlaySetTextureScale(HMapOverlay overlay, float factor);
// A disc of that radius, or a rectangle of its own (widened as at creation).
void        MapOverlaySetRadius(HMapOverlay overlay, float radius);
void        MapOverlaySetRect(HMapOverlay overlay, const float rect[4]);
void        MapOverlayHide(HMapOverlay overlay);
void        MapOverlayShow(HMapOverlay overlay);
// On `position`'s plane, turned by (sine, cosine): a point (x, y) of the shape lies at position +
// (cosine x - sine y, sine x + cosine y).
void        MapOverlaySetPosition(HMapOverlay overlay, const MapPosition & position, const Vec2 & rotation);

#ifdef OV_DEV
// Test seam of the overlays: what an overlay holds.
struct MapDevOverlayState {
    uint32_t    layers;
    float       halfSize;  // the radius: the disc's, or half the rectangle's diagonal
    uint32_t    color;
    MapPosition position;
    Vec2        rotation;
    float       rect[4];
    float       textureScale;  // the factor last given
    uint32_t    textureCount;  // layers with a texture
    bool        hidden;
    bool        disc;
    bool        rebuild;   // the geometry is rebuilt at the next draw
    bool        hasModel;
    HandleRec * firstTexture;  // layer 0's, or null
};
MapDevOverlayState MapDevGetOverlay(HMapOverlay overlay);
// The overlays of the map.
uint32_t           MapDevLiveOverlays();
// Test doubles of the terrain: its height (null: the current map's), which the altitude, ray and
// line queries answer from; the ground's normal and type; water, and the light of index 0. The
// terrain, altitude and ground doubles answer until MapDevReset.
using MapDevTerrainProc = float (*)(float x, float y);
void MapDevSetTerrain(MapDevTerrainProc proc);
void MapDevSetGround(const Vec3 & normal, uint32_t type);
// Without an environment: the water (MapDevSetWaterMode the mode alone; the level is the one of a
// map without water) and the light of index 0.
void MapDevSetWater(float level, uint32_t mode);
void MapDevSetWaterMode(uint32_t mode);
// Releases the grey cube map of the callers without a map.
void MapDevReleaseCubeMaps();
void MapDevSetLighting(const MapLighting & current);
// The streaming suspension count and the last terrain-update flag.
void MapDevGetStreaming(int32_t * suspended, uint32_t * terrainUpdate);
// Test seam of the stand-in: with a sight procedure a map is open and the procedure answers the
// queries; null closes it again.
using MapDevSightProc = bool (*)(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction);
void MapDevSetSight(MapDevSightProc proc);
// Test double of the altitude queries: the procedure answers them (null: the terrain's answer).
using MapDevAltitudeProc = bool (*)(float x, float y, uint32_t plane, float * altitude, Vec3 * normal);
void MapDevSetAltitude(MapDevAltitudeProc proc);
// The names of the frame cycle's steps as they run, and the map's opening and closing.
using MapDevTraceProc = void (*)(const char step[]);
void MapDevSetTrace(MapDevTraceProc proc);
// Test seam of the visibility grids: `count` words of a level from its first, the rest seen;
// the updates leave the grids alone until every cell is marked seen again.
void MapDevSetVisMask(uint32_t grid, uint32_t level, const uint32_t * words, size_t count);
#endif
