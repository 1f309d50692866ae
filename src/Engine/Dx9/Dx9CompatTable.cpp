// The compatibility tables: which chip a vendor and device id name, what each chip, driver and
// system switches off, and the two level values of each chip class.
#include "Engine/Dx9/Dx9CompatTable.h"

#include <iterator>

// Device table: vendor, first and last device id, family, chip class. The first matching row wins.
const DxCompatDeviceRow DX_COMPAT_DEVICES[] = {
    {0x121A, 0x0003, 0x0004, 1, 1},
    {0x121A, 0x0005, 0x0005, 1, 2},
    {0x121A, 0x0007, 0x0007, 1, 3},
    {0x121A, 0x0009, 0x0009, 1, 4},
    {0x3D3D, 0x0004, 0x0005, 2, 5},
    {0x3D3D, 0x1004, 0x1004, 2, 5},
    {0x3D3D, 0x0007, 0x0007, 2, 6},
    {0x3D3D, 0x0009, 0x0009, 2, 6},
    {0x3D3D, 0x0100, 0x0100, 2, 6},
    {0x3D3D, 0x0301, 0x0301, 2, 6},
    {0x3D3D, 0x3D04, 0x3D07, 2, 6},
    {0x3D3D, 0x000A, 0x000A, 2, 7},
    {0x1002, 0x4742, 0x4750, 3, 8},
    {0x1002, 0x4C47, 0x4C54, 3, 8},
    {0x1002, 0x5041, 0x5058, 3, 9},
    {0x1002, 0x5245, 0x534E, 3, 9},
    {0x1002, 0x4C46, 0x4C46, 3, 9},
    {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11},
    {0x1002, 0x4C59, 0x4C5A, 3, 11},
    {0x1002, 0x4C57, 0x4C57, 3, 12},
    {0x1002, 0x4237, 0x4237, 3, 13},
    {0x1002, 0x4437, 0x4437, 3, 13},
    {0x1002, 0x5159, 0x515A, 3, 13},
    {0x1002, 0xCAB3, 0xCAB3, 3, 13},
    {0x1002, 0x5144, 0x5144, 3, 14},
    {0x1002, 0x5157, 0x5157, 3, 15},
    {0x1002, 0x4242, 0x4242, 3, 16},
    {0x1002, 0x5148, 0x5155, 3, 16},
    {0x1002, 0x4966, 0x496F, 3, 17},
    {0x1002, 0x4C64, 0x4C64, 3, 17},
    {0x1002, 0x4C66, 0x4C66, 3, 17},
    {0x1002, 0x4C67, 0x4C6F, 3, 17},
    {0x1002, 0x514D, 0x516D, 3, 18},
    {0x1002, 0x5833, 0x5838, 3, 18},
    {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19},
    {0x1002, 0x5940, 0x5942, 3, 19},
    {0x1002, 0x5D44, 0x5D44, 3, 19},
    {0x1002, 0x5C41, 0x5C41, 3, 19},
    {0x1002, 0x5C43, 0x5C43, 3, 19},
    {0x1002, 0x5C61, 0x5C63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20},
    {0x1002, 0x4E44, 0x4E45, 3, 21},
    {0x1002, 0x4E64, 0x4E65, 3, 21},
    {0x1002, 0x4E50, 0x4E50, 3, 21},
    {0x1002, 0x4148, 0x4148, 3, 22},
    {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4E48, 0x4E49, 3, 22},
    {0x1002, 0x4E4A, 0x4E4B, 3, 22},
    {0x1002, 0x4E68, 0x4E6B, 3, 22},
    {0x1002, 0x5B60, 0x5B60, 3, 23},
    {0x1002, 0x5B70, 0x5B70, 3, 23},
    {0x1002, 0x5B64, 0x5B64, 3, 23},
    {0x1002, 0x5B74, 0x5B74, 3, 23},
    {0x1002, 0x3E50, 0x3E50, 3, 24},
    {0x1002, 0x3E70, 0x3E70, 3, 24},
    {0x1002, 0x3E54, 0x3E54, 3, 24},
    {0x1002, 0x3E74, 0x3E74, 3, 24},
    {0x1002, 0x4A48, 0x4A4E, 3, 25},
    {0x1002, 0x4A68, 0x4A6E, 3, 25},
    {0x1002, 0x5548, 0x5554, 3, 25},
    {0x1002, 0x5568, 0x5568, 3, 25},
    {0x8086, 0x7800, 0x7800, 4, 26},
    {0x8086, 0x7120, 0x712A, 4, 27},
    {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29},
    {0x8086, 0x2582, 0x2582, 4, 30},
    {0x8086, 0x2782, 0x2782, 4, 30},
    {0x8086, 0x2592, 0x2592, 4, 30},
    {0x8086, 0x2792, 0x2792, 4, 30},
    {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31},
    {0x8086, 0x27A2, 0x27A2, 4, 31},
    {0x8086, 0x27A6, 0x27A6, 4, 31},
    {0x8086, 0x2972, 0x2973, 4, 31},
    {0x8086, 0x29A2, 0x29A3, 4, 32},
    {0x8086, 0x2A02, 0x2A03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32},
    {0x102B, 0x1000, 0x1001, 5, 33},
    {0x102B, 0x0520, 0x0521, 5, 34},
    {0x102B, 0x0525, 0x0525, 5, 35},
    {0x102B, 0x1525, 0x1525, 5, 36},
    {0x102B, 0x1527, 0x1527, 5, 37},
    {0x102B, 0x2527, 0x2527, 5, 37},
    {0x12D2, 0x0018, 0x0019, 6, 38},
    {0x10DE, 0x0020, 0x0020, 6, 39},
    {0x10DE, 0x0028, 0x002D, 6, 40},
    {0x10DE, 0x00A0, 0x00A0, 6, 40},
    {0x10DE, 0x002E, 0x002F, 6, 40},
    {0x10DE, 0x0100, 0x010F, 6, 41},
    {0x10DE, 0x0110, 0x011F, 6, 42},
    {0x10DE, 0x0150, 0x015F, 6, 42},
    {0x10DE, 0x0170, 0x0173, 6, 42},
    {0x10DE, 0x0174, 0x017C, 6, 45},
    {0x10DE, 0x0180, 0x018F, 6, 42},
    {0x10DE, 0x0200, 0x020F, 6, 43},
    {0x10DE, 0x0250, 0x025F, 6, 44},
    {0x10DE, 0x0280, 0x028F, 6, 44},
    {0x10DE, 0x0300, 0x030F, 6, 46},
    {0x10DE, 0x0310, 0x031F, 6, 46},
    {0x10DE, 0x0321, 0x0324, 6, 47},
    {0x10DE, 0x0330, 0x0338, 6, 46},
    {0x10DE, 0x0341, 0x0343, 6, 46},
    {0x10DE, 0x031A, 0x031B, 6, 48},
    {0x10DE, 0x0324, 0x032C, 6, 48},
    {0x10DE, 0x014F, 0x014F, 6, 49},
    {0x10DE, 0x0221, 0x0221, 6, 49},
    {0x10DE, 0x00F3, 0x00F3, 6, 49},
    {0x10DE, 0x0161, 0x0162, 6, 49},
    {0x10DE, 0x0167, 0x0167, 6, 49},
    {0x10DE, 0x0164, 0x0164, 6, 49},
    {0x10DE, 0x00F1, 0x00F2, 6, 50},
    {0x10DE, 0x0140, 0x0148, 6, 50},
    {0x10DE, 0x0040, 0x004E, 6, 51},
    {0x10DE, 0x00F0, 0x00F0, 6, 51},
    {0x10DE, 0x00F9, 0x00F9, 6, 51},
    {0x10DE, 0x00C0, 0x00C1, 6, 51},
    {0x10DE, 0x00C2, 0x00C2, 6, 51},
    {0x10DE, 0x00C8, 0x00C8, 6, 51},
    {0x10DE, 0x00C9, 0x00C9, 6, 51},
    {0x10DE, 0x0091, 0x0092, 6, 52},
    {0x10DE, 0x0099, 0x0099, 6, 52},
    {0x5333, 0x8A20, 0x8A21, 7, 53},
    {0x5333, 0x8A22, 0x8A23, 7, 54},
    {0x5333, 0x8C10, 0x8C12, 7, 54},
    {0x5333, 0x9102, 0x9102, 7, 55},
    {0x1039, 0x6300, 0x6300, 8, 56},
    {0x1023, 0x9880, 0x9800, 9, 57},
};

// Rule table: family, chip class, system (0 for any), driver versions from (inclusive) and below
// (exclusive), flags to add.
const DxCompatRule DX_COMPAT_RULES[] = {
    {3, 8, 0, 0, DX_DRIVER_ANY, 0x8000},  // 0
    {3, 9, 0, 0, DX_DRIVER_ANY, 0x8000},  // 1
    {6, 38, 0, 0, DX_DRIVER_ANY, 0x20},  // 2
    {6, 0, 0, 0, DxDriverVersion(6, 0, 0, 0), 0x4000},  // 3
    {6, 0, 0, DxDriverVersion(4, 13, 1, 1240), DxDriverVersion(4, 13, 1, 1241), 0x100},  // 4
    {6, 0, 0, DxDriverVersion(5, 13, 1, 1240), DxDriverVersion(5, 13, 1, 1241), 0x100},  // 5
    {6, 0, 0, 0, DxDriverVersion(6, 13, 10, 4072), 0x800000},  // 6
    {6, 41, 0, 0, DX_DRIVER_ANY, 0x200000},  // 7
    {6, 42, 0, 0, DX_DRIVER_ANY, 0x200000},  // 8
    {6, 43, 0, 0, DX_DRIVER_ANY, 0x200000},  // 9
    {6, 43, 0, 0, DX_DRIVER_ANY, 0x400},  // 10
    {6, 41, 0, 0, DX_DRIVER_ANY, 0x1},  // 11
    {6, 42, 0, 0, DX_DRIVER_ANY, 0x1},  // 12
    {6, 43, 0, 0, DX_DRIVER_ANY, 0x1},  // 13
    {6, 44, 0, 0, DX_DRIVER_ANY, 0x1},  // 14
    {6, 0, 0, 0, DX_DRIVER_ANY, 0x1000000},  // 15
    {3, 13, 0, 0, DX_DRIVER_ANY, 0x10},  // 16
    {3, 14, 0, 0, DX_DRIVER_ANY, 0x10},  // 17
    {3, 15, 0, 0, DX_DRIVER_ANY, 0x10},  // 18
    {6, 46, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673), 0x8},  // 19
    {6, 46, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673), 0x8},  // 20
    {6, 47, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673), 0x8},  // 21
    {6, 47, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673), 0x8},  // 22
    {6, 48, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673), 0x8},  // 23
    {6, 48, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673), 0x8},  // 24
    {4, 0, 0, 0, DX_DRIVER_ANY, 0x80},  // 25
    {6, 0, 2, 0, DX_DRIVER_ANY, 0x2},  // 26
    {6, 0, 3, 0, DX_DRIVER_ANY, 0x2},  // 27
    {3, 13, 0, DxDriverVersion(4, 14, 10, 6094), DxDriverVersion(4, 14, 10, 6497), 0x40},  // 28
    {3, 13, 0, DxDriverVersion(6, 14, 10, 6094), DxDriverVersion(6, 14, 10, 6497), 0x40},  // 29
    {3, 10, 0, DxDriverVersion(4, 14, 10, 6094), DxDriverVersion(4, 14, 10, 6497), 0x40},  // 30
    {3, 10, 0, DxDriverVersion(6, 14, 10, 6094), DxDriverVersion(6, 14, 10, 6497), 0x40},  // 31
    {4, 27, 0, 0, DX_DRIVER_ANY, 0x1000},  // 32
    {6, 39, 0, 0, DX_DRIVER_ANY, 0x1000},  // 33
    {6, 40, 0, 0, DX_DRIVER_ANY, 0x1000},  // 34
    {6, 0, 0, DxDriverVersion(4, 14, 10, 5664), DxDriverVersion(4, 14, 10, 5673), 0x200},  // 35
    {6, 0, 0, DxDriverVersion(6, 14, 10, 5664), DxDriverVersion(6, 14, 10, 5673), 0x200},  // 36
    {3, 16, 0, 0, DX_DRIVER_ANY, 0x20000},  // 37
    {3, 17, 0, 0, DX_DRIVER_ANY, 0x20000},  // 38
    {3, 18, 0, 0, DX_DRIVER_ANY, 0x20000},  // 39
    {3, 19, 0, 0, DX_DRIVER_ANY, 0x20000},  // 40
    {4, 30, 0, 0, DX_DRIVER_ANY, 0x4000040},  // 41
    {4, 31, 0, 0, DX_DRIVER_ANY, 0x4000040},  // 42
    {4, 32, 0, 0, DX_DRIVER_ANY, 0x4000040},  // 43
    {4, 26, 0, 0, DX_DRIVER_ANY, 0x8000000},  // 44
    {4, 27, 0, 0, DX_DRIVER_ANY, 0x8000000},  // 45
    {4, 28, 0, 0, DX_DRIVER_ANY, 0x8000000},  // 46
    {4, 29, 0, 0, DX_DRIVER_ANY, 0x8000000},  // 47
    {4, 30, 0, 0, DX_DRIVER_ANY, 0x10000000},  // 48
    {4, 31, 0, 0, DX_DRIVER_ANY, 0x10000000},  // 49
    {4, 32, 0, 0, DX_DRIVER_ANY, 0x10000000},  // 50
    {3, 0, 1, DxDriverVersion(4, 14, 1, 512), DX_DRIVER_ANY, 0x10800},  // 51
    {3, 0, 2, DxDriverVersion(4, 14, 1, 512), DX_DRIVER_ANY, 0x10800},  // 52
    {3, 0, 3, DxDriverVersion(4, 14, 1, 512), DX_DRIVER_ANY, 0x10800},  // 53
    {0, 0, 1, 0, DX_DRIVER_ANY, 0x10800},  // 54
    {0, 0, 2, 0, DX_DRIVER_ANY, 0x10800},  // 55
    {0, 0, 3, 0, DX_DRIVER_ANY, 0x10800},  // 56
    {6, 0, 6, 0, DX_DRIVER_ANY, 0x2000},  // 57
    {3, 0, 0, DxDriverVersion(4, 14, 10, 0), DxDriverVersion(4, 14, 10, 9138), 0x400000},  // 58
    {3, 0, 0, DxDriverVersion(6, 14, 10, 0), DxDriverVersion(6, 14, 10, 6476), 0x400000},  // 59
    {6, 0, 0, DxDriverVersion(4, 14, 10, 0), DxDriverVersion(4, 14, 10, 6176), 0x400000},  // 60
    {6, 0, 0, DxDriverVersion(6, 14, 10, 0), DxDriverVersion(6, 14, 10, 6177), 0x400000},  // 61
};

// Chip-class level values; classes not listed keep 2 and 2.
const DxCompatLevels DX_COMPAT_LEVELS[] = {
    {13, 1, 0},
    {14, 1, 0},
    {15, 1, 0},
    {16, 1, 1},
    {17, 1, 1},
    {19, 1, 1},
    {20, 1, 1},
    {21, 1, 1},
    {22, 1, 1},
    {23, 1, 1},
    {24, 1, 1},
    {25, 2, 2},
    {26, 0, 0},
    {27, 0, 0},
    {28, 0, 0},
    {29, 0, 0},
    {30, 1, 1},
    {31, 1, 1},
    {32, 1, 1},
    {38, 0, 0},
    {39, 0, 0},
    {40, 0, 0},
    {41, 0, 0},
    {42, 0, 0},
    {43, 1, 1},
    {44, 1, 1},
    {45, 0, 1},
    {46, 1, 1},
    {47, 0, 1},
    {48, 0, 1},
    {49, 1, 1},
    {50, 2, 2},
    {51, 2, 2},
    {52, 2, 2},
};

// The counts are taken below the tables because std::size needs the complete array, and they
// follow by themselves when a row is added. Dx9CompatLookup walks the device rows up to this
// count. Rows of one vendor must all carry the same family: when no id range fits, the lookup
// keeps the family of the last row it saw for that vendor. Two vendors may share a family, as
// 0x12D2 and 0x10DE do with 6, and a class may span several rows: device 0x0110 of vendor 0x10DE
// gives class 42, and so does 0x0180, while 0x0174 between them gives 45.
const size_t DX_COMPAT_DEVICE_COUNT = std::size(DX_COMPAT_DEVICES);
// Every rule up to this count is tested and the flags are joined with OR, so the order of the
// rules has no effect on the result. Family 6, class 43, driver 6.14.10.5670 and system 5 show how
// they add up: rules 9, 10 and 13 match by class and give 0x200000, 0x400 and 0x1, rule 15 matches
// by family and gives 0x1000000, and rules 36 and 61 match by driver range and give 0x200 and
// 0x400000. Together that is 0x1600601, before the flag that the lookup adds for every adapter.
const size_t DX_COMPAT_RULE_COUNT = std::size(DX_COMPAT_RULES);
// The level loop does not stop at a match, so if a class were listed twice the later row would
// win; at present each class has one row at most, and their order is free. Class 45 gets 0 and 1.
// Class 18 has no row and keeps 2 and 2, as does class 0, the one left when no device row fits.
const size_t DX_COMPAT_LEVEL_COUNT = std::size(DX_COMPAT_LEVELS);

// Indexed directly by the family number of the device table, so position matters: 3 gives ati and
// 6 gives nvidia. Entry 0 serves adapters whose vendor has no device row and must stay first. The
// device rows use families 1 to 9, which fills the ten places; a family 10 would need a larger
// array and its own entry here, as the lookup does not check the index. The names take no part in
// matching, since the rules compare family numbers, so changing a text alters only what is copied
// to the adapter.
const wchar_t * const DX_COMPAT_FAMILY_NAMES[10] = {L"", L"", L"3dlabs", L"ati", L"intel", L"matrox",
                                                    L"nvidia", L"", L"sis", L""};
