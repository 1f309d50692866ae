// The compass's map markers: the server's markers shown on the compass (value 2 of their flags),
// where the explored area or their value 1 allows, their icons packed in atlases of 16 cells, faded
// towards the centre and kept on the ring when farther than it.
#pragma once
#include "Ui/Game/Compass/Compass.h"

#include <cstdint>

class CCompassMarker;

// The markers' words (CharCliMapMarker a, b and c).
constexpr uint32_t COMPASS_MARKER_SHOWN = 0x2;        // flags: drawn on the compass
constexpr uint32_t COMPASS_MARKER_UNEXPLORED = 0x1;   // flags: also where the map is unexplored

CCompassMarker * CompassMarkerCreate(const FrRect & rect);
void             CompassMarkerDestroy(CCompassMarker * markers);
void             CompassMarkerSetRect(CCompassMarker * markers, const FrRect & rect);
// A marker changed (UI_MSG_MAP_MARKER_CHANGED): true when it opened an atlas, which the compass
// must draw. The explored area changed (UI_MSG_MAP_EXPLORED).
bool             CompassMarkerRefresh(CCompassMarker * markers, uint32_t number);
void             CompassMarkerRetestAll(CCompassMarker * markers);
// The shown marker nearest a frame point within 12 compass pixels (0: none) and where it is drawn.
uint32_t         CompassMarkerUnder(const CCompassMarker * markers, Vec2 point, Vec2 * at);
// The shown marker at a world point (0: none).
uint32_t         CompassMarkerAtWorld(const CCompassMarker * markers, Vec2 world);
void             CompassMarkerSetHovered(CCompassMarker * markers, uint32_t number);
// The atlases' models in content layer 9 when `layers` holds it.
void             CompassMarkerAddRecords(CCompassMarker * markers, FrameId frame, uint32_t layers);
void             CompassMarkerUpdate(CCompassMarker * markers, Vec2 centre, Vec2 orientation);
// The alpha of a marker at compass distance `length` (already kept on the ring).
uint32_t         CompassMarkerAlpha(float length, bool hovered, bool onRing);

constexpr uint32_t COMPASS_ATLAS_SIDE = 128;
constexpr uint32_t COMPASS_ATLAS_CELLS = 16;

#ifdef OV_DEV
// The markers part of a compass frame, null before its first layout.
CCompassMarker * CompassTestGetMarkers(FrameId compass);
uint32_t         CompassMarkerTestAtlasCount(const CCompassMarker * markers);
HandleRec *      CompassMarkerTestAtlasTexture(const CCompassMarker * markers, uint32_t atlas);
HandleRec *      CompassMarkerTestAtlasModel(const CCompassMarker * markers, uint32_t atlas);
// The vertices of the last update of one atlas: x, y, z, colour, u, v.
const CompassVertex * CompassMarkerTestVertices(const CCompassMarker * markers, uint32_t atlas, uint32_t * count);
// The record of a marker: shown, its cell (-1 none), its frame point.
bool             CompassMarkerTestRecord(const CCompassMarker * markers, uint32_t number, bool * shown, int32_t * cell,
                                         Vec2 * at);
#endif
