// The worlds of the world map, their tiles, the credits and the guild-cape parts.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_WORLDS = 9;
constexpr uint32_t CONST_CREDITS = 209;
constexpr uint32_t CONST_TABARD_EMBLEMS = 174;
constexpr uint32_t CONST_TABARD_PATTERNS = 9;
constexpr uint32_t CONST_TABARD_SHAPES = 32;

struct ConstWorld {
    uint32_t group;          // 0-4
    uint32_t width1, height1;
    uint32_t width2, height2;
    uint32_t tileSize;       // 512
    uint32_t width3, height3;
    int32_t  left, top, right, bottom;
};
static_assert(sizeof(ConstWorld) == 12 * 4);

struct ConstCredit {
    uint32_t key;
    TextId   texts[4];
};

const ConstWorld * ConstGetWorld(uint32_t world);
// Tile textures at zoom levels 1 (finest), 2 and 3; null for a missing tile.
const wchar_t *    ConstGetWorldMapTileName(uint32_t world, uint32_t column, uint32_t row);
const wchar_t *    ConstGetWorldMapTileName2(uint32_t world, uint32_t column, uint32_t row);
const wchar_t *    ConstGetWorldMapTileName3(uint32_t world, uint32_t column, uint32_t row);
// The credits of a chapter key (2-4) from a cursor that starts at 0; null at the end.
const ConstCredit * ConstFindNextByKey(uint32_t key, uint32_t * cursor);

FileId         ConstGetTabardEmblemFile(uint32_t emblem);
uint32_t       ConstGetTabardEmblemCount();
uint32_t       ConstGetTabardEmblemLast();
const FileId * ConstGetTabardPatternFiles(uint32_t pattern);   // two files
uint32_t       ConstGetTabardPatternCount();
FileId         ConstGetTabardShapeFile(uint32_t shape);
uint32_t       ConstGetTabardShapeCount();
