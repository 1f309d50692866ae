// Ground cover to place: sections of the tests' own description loaded over a map rectangle, or
// the generator's map (its zones over its terrain, the catalogue's models in an archive), with an
// interactive property context for the models; and what a zones object holds in its windows.
#pragma once
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestFolder.h"
#include "ZnTestSection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

// The catalogue's model of that name as a file of the archive; its encoded name.
inline std::wstring ZnTestPutCatalogueModel(const CTestDefaultArchive & archive, const std::string & name) {
    const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
    for (const auto & entry : std::filesystem::directory_iterator(models)) {
        if (entry.path().extension() != ".json" ||
            TestReadFile(entry.path()).find("\"name\": \"" + name + "\"") == std::string::npos)
            continue;
        const uint32_t id = uint32_t(std::stoul(entry.path().stem().string()));
        archive.Put(id, TestReadFile(models / (std::to_string(id) + ".mdl")));
        wchar_t text[FILE_NAME_CHARS] = {};
        FileIdToName(id, text);
        return text;
    }
    ADD_FAILURE() << name << " is not in the catalogue";
    return L"";
}

struct ZnTestZonesDeleter {
    void operator()(ZnZones * z) const { ZnDestroy(z); }
};
using ZnTestZones = std::unique_ptr<ZnZones, ZnTestZonesDeleter>;

// A described section bloated and loaded with its model names (each ended by a zero, then an
// empty one), which must outlive the zones.
inline ZnTestZones ZnTestLoad(const ZnTestContent & content, const RectF & map, const std::wstring * names) {
    const std::vector<uint8_t> raw = ZnTestBody(content, true);
    TArray<uint8_t> bloated;
    EXPECT_TRUE(ZnBloat(map, 0, raw.data(), raw.size(), &bloated));
    return ZnTestZones(ZnLoad(map, 0, bloated.Data(), bloated.Count(), names->c_str()));
}

// One placed object as comparisons see it.
struct ZnTestObject {
    std::wstring model;
    Vec3  position, forward, up;
    float scale;
    bool operator<(const ZnTestObject & o) const {
        return std::tie(position.x, position.y, model) < std::tie(o.position.x, o.position.y, o.model);
    }
    bool operator==(const ZnTestObject & o) const {
        return model == o.model && position.x == o.position.x && position.y == o.position.y &&
               position.z == o.position.z && forward.x == o.forward.x && forward.y == o.forward.y &&
               forward.z == o.forward.z && up.x == o.up.x && up.y == o.up.y && up.z == o.up.z && scale == o.scale;
    }
};

inline ZnTestObject ZnTestObjectOf(const ZnInstance & i) {
    return {i.entry->names[i.modelIndex], i.position, i.forward, i.up, i.scale};
}

// Every cell of every window with its value's mask and its objects, by (level, x, y).
using ZnTestCells = std::map<std::tuple<uint32_t, int32_t, int32_t>, std::pair<uint32_t, std::vector<ZnTestObject>>>;

inline ZnTestCells ZnTestWindowCells(ZnZones * zones) {
    ZnTestCells cells;
    for (uint32_t level = 0; level < ZN_LEVELS; ++level) {
        const CellRect w = zones->map.levels[level].window;
        for (int32_t y = w.y0; y < w.y1; ++y) {
            for (int32_t x = w.x0; x < w.x1; ++x) {
                const uint32_t value = ZnMapCellValue(&zones->map, level, x, y);
                if (!value)
                    continue;
                auto & cell = cells[{level, x, y}];
                cell.first = ZnCellMask(value);
                const ZnInstance * instances = ZnMapCellInstances(&zones->map, value);
                for (uint32_t i = 0; i < ZnCellCount(value); ++i)
                    cell.second.push_back(ZnTestObjectOf(instances[i]));
            }
        }
    }
    return cells;
}

// An interactive property context (models need one) for the object's life, on the real clock:
// linked with the event system, its creation turns on the thread clocks, which no tick sets here.
class CZnTestContext {
public:
    CZnTestContext() : m_previous(PropGetContext()), m_context(PropContextCreate(PROP_CONTEXT_INTERACTIVE)) {
        TimeUseRealClock();
        PropSetContext(m_context);
    }
    ~CZnTestContext() {
        ModelFlushCaches();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    CZnTestContext(const CZnTestContext &) = delete;
    CZnTestContext & operator=(const CZnTestContext &) = delete;

private:
    PropContext * m_previous;
    PropContext * m_context;
};

// The generator's map with its zones standing on its terrain, in an archive of the catalogue's
// models the zones name, under an interactive property context, with a device to draw on.
class CZnTestWorld {
public:
    CZnTestWorld() : m_archive("znworld") {
        const std::string root = std::string("Z:") + OV_CONTENT_ROOT;
        const std::string description = TestReadFile(root + "/terrain/zones.json");
        const std::regex file("\"file\": (\\d+)");
        for (auto it = std::sregex_iterator(description.begin(), description.end(), file); it != std::sregex_iterator();
             ++it)
            m_archive.Put(uint32_t(std::stoul((*it)[1])), TestReadFile(root + "/models/" + (*it)[1].str() + ".mdl"));
        terrain = TrnTestGeneratedTerrain();
        const std::string names = TestReadFile(root + "/terrain/zones.names");
        m_names.assign(reinterpret_cast<const wchar_t *>(names.data()), names.size() / 2);
        const std::string raw = TestReadFile(root + "/terrain/zones.raw");
        TArray<uint8_t> bloated;
        if (terrain)
            rect = terrain->extent;
        EXPECT_TRUE(ZnBloat(rect, 0, reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), &bloated));
        m_bloated.assign(bloated.begin(), bloated.end());
    }
    ~CZnTestWorld() { terrain.reset(); }
    // A new zones object of the map on its terrain.
    ZnTestZones Zones() const {
        ZnTestZones zones(ZnLoad(rect, 0, m_bloated.data(), m_bloated.size(), m_names.c_str()));
        EXPECT_TRUE(zones);
        if (zones)
            ZnSetTerrain(zones.get(), terrain.get());
        return zones;
    }

    CGrTestDevice  device;  // goes last
    TrnTestTerrain terrain;
    RectF          rect{};

private:
    CTestDefaultArchive  m_archive;
    CZnTestContext       m_context;
    std::wstring         m_names;
    std::vector<uint8_t> m_bloated;
};
