// Numbers shared by the constant tables: text and file ids and the tables' "none" values.
#pragma once
#include <cstdint>

using TextId = uint32_t;
using FileId = uint32_t;

constexpr TextId   CONST_TEXT_NONE      = 100298;
constexpr uint32_t CONST_SKILL_NONE     = 3422;  // also the number of skills
constexpr uint32_t CONST_ATTRIBUTE_NONE = 51;
constexpr uint32_t CONST_PROFESSION_ANY = 11;
constexpr uint32_t CONST_MAP_NONE       = 877;
constexpr uint32_t CONST_EFFECT_NONE    = 2077;
constexpr uint32_t CONST_PROFESSIONS    = 11;    // 0 none, 1-10
constexpr uint32_t CONST_CHAPTERS       = 6;
constexpr uint32_t CONST_LANGUAGES      = 18;
