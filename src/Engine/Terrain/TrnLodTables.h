// The level-of-detail tables every chunk shares: the quadtree of squares, the right-triangle bintree
// inside a square (one set for size 32 serves every size), the leaf order, the vertex texture
// coordinates and small arithmetic tables. Built once during static initialisation, read-only after.
#pragma once
#include <cstdint>

constexpr uint32_t TRN_QUAD_NODES = 341;
constexpr uint32_t TRN_LOD_BIN_NODES = 4094;     // a size-32 square's bintree
constexpr uint32_t TRN_LOD_BIN_PARENTS = 2046;   // the nodes that can have children
constexpr uint32_t TRN_LOD_VERTICES = 33 * 33;

enum TrnSide : uint32_t { TRN_SIDE_WEST, TRN_SIDE_EAST, TRN_SIDE_NORTH, TRN_SIDE_SOUTH };

struct TrnLodVertex {
    uint8_t x;
    uint8_t y;
};

struct TrnLodTriangle {
    uint16_t apex;
    uint16_t left;
    uint16_t right;
};

struct TrnLodTables {
    // Quadtree: node c's children are 4c + 1 .. 4c + 4 (north-west, north-east, south-west, south-east).
    uint8_t      quadSize[TRN_QUAD_NODES];
    TrnLodVertex quadPos[TRN_QUAD_NODES];        // north-west vertex
    uint16_t     quadBitOffset[TRN_QUAD_NODES];  // first bit in a box's bintree map
    uint8_t      quadEdgeMask[TRN_QUAD_NODES];   // chunk edges touched: 1 W, 2 E, 4 N, 8 S
    uint16_t     quadAcross[TRN_QUAD_NODES][4];  // by TrnSide; mirrored into the neighbour chunk

    // Bintree: node n's children are 2n + 2 and 2n + 3.
    TrnLodVertex   vertex[TRN_LOD_VERTICES];         // in order of first creation
    uint16_t       vertexMap[33][33];                // [y][x]
    TrnLodTriangle triangle[TRN_LOD_BIN_NODES];
    uint16_t       baseNeighbour[TRN_LOD_BIN_NODES];

    // Leaf order: for each orientation code, the children in walk order and the codes they take.
    uint8_t leafChild[4][4];
    uint8_t leafCode[4][4];

    float    texCoord[33];
    uint32_t recip70000[256];  // 0x70000 / i, entry 0 = 0
    uint8_t  bitCount[256];
};

const TrnLodTables & TrnLod();

// The level of bintree node n (nodes 0 and 1 are level 1).
uint32_t TrnLodBinLevel(uint32_t n);

// Lists the leaves of the quadtree cut in a box's split map (a node is split when its nibble is
// not zero) in leaf order; returns their number (at most 1024).
uint32_t TrnLodListLeaves(const uint8_t * map, uint16_t * leaves);
