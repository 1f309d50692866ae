// A default client map as the thread's current map, its
// terrain's heights set by the test; closed with the object.
#pragma once
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnMap.h"

#include <gtest/gtest.h>

class CGmCamTestMap {
public:
    // `side` units a side, centred on the origin.
    explicit CGmCamTestMap(float side) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        m_map = MapDataCreateDefault(MAP_KIND_CLIENT, {side, side}, &progress);
        EXPECT_TRUE(m_map && m_map->terrain);
        MapSetCurrent(m_map);
        // Each a map of its own for what the rig does once per map.
        static uint32_t s_maps;
        MapSetId(1000 + ++s_maps);
    }
    ~CGmCamTestMap() { MapSetCurrent(nullptr); }
    CGmCamTestMap(const CGmCamTestMap &) = delete;
    CGmCamTestMap & operator=(const CGmCamTestMap &) = delete;

    RectF Rect() const { return m_map->params.rect; }
    // Vertex (column, row), rows from the upper edge down.
    void SetHeight(uint32_t column, uint32_t row, float z) { *TrnMapHeight(m_map->terrain->map, column, row) = z; }

private:
    MapObject * m_map = nullptr;
};
