// Player composites: a skeleton dressed with a face, hair, base body pieces, armour pieces and a
// tabard in eight component positions, their textures blitted into the model's composite
// textures in the character's colours.
#pragma once
#include "AgentView/Composite/Composite.h"
#include "AgentView/Composite/CpsData.h"
#include "Const/ConstColor.h"

#include <cstdint>
#include <optional>
#include <vector>

constexpr uint32_t CPS_POSITIONS = 8;
constexpr uint32_t CPS_POSITION_NONE = 8;
constexpr uint32_t CPS_LAYERS = 4;
constexpr uint32_t CPS_PART_CLASS_WORDS = 16;
constexpr uint8_t  CPS_PART_NONE = 255;

// Component flag bits.
constexpr uint32_t CPS_COMP_COLOR_FIRST = 0x1;   // layer 0 coloured through the mask in layer 1
constexpr uint32_t CPS_COMP_COLOR_SECOND = 0x2;  // layer 2 coloured through the mask in layer 3
constexpr uint32_t CPS_COMP_HALF = 0x8;
constexpr uint32_t CPS_COMP_KEEP_BASE = 0x10;
constexpr uint32_t CPS_COMP_SUBSTITUTE_SHIFT = 5;  // bits 5-8: layer still a low-resolution substitute

// Creation flags.
constexpr uint32_t CPS_CREATE_ALT_SKELETON = 0x1;
constexpr uint32_t CPS_CREATE_MODEL_FLAG = 0x2;
constexpr uint32_t CPS_CREATE_LOADED_HELD = 0x4;

// The appearance word's fields as the composite reads them.
struct CpsAppearance {
    uint32_t face, hairColor, hairStyle, profession, race;
    int32_t  height;
    uint32_t sex, skinColor;

    static CpsAppearance From(uint32_t word);
};

// One piece in a position: a body piece from the appearance or an armour piece.
struct CpsComponent {
    uint32_t   flags = 0;
    uint32_t   half = 0;       // the record half: 0 for sex 0, 5 for sex 1
    uint32_t   id = 0;         // composite id, 0 empty
    uint32_t   geometry = 0;
    HGrTexture layers[CPS_LAYERS] = {};
    std::optional<ConstColorTransform> first, second;

    CpsComponent() = default;
    CpsComponent(const CpsComponent &) = delete;
    CpsComponent & operator=(const CpsComponent &) = delete;
    ~CpsComponent() { Empty(); }

    void Empty();
    // Takes the record's piece for the sex at the resolution; true when a layer is still a
    // substitute. False in *valid (logged) when the id has no record.
    bool Set(uint32_t composite, uint32_t sex, uint32_t resolution, bool * valid);
    // Layers still substitutes are asked for again; true while one is still waiting.
    bool Upgrade(uint32_t resolution);
    // Draws the layers into the model's composite textures at the layout of the position.
    void Blit(HModel model, uint32_t profession, uint32_t sex, uint32_t position, uint32_t resolution) const;
};

class CICompositePlayer : public CIComposite {
public:
    CICompositePlayer(HModel model, uint32_t flags, uint32_t resolution, uint32_t appearance,
                      const CpsAppearance & found);

    uint32_t GetItemClassFlags(uint32_t slot) override;
    void     OnSlotSet(uint32_t slot) override;
    void     OnSlotRefresh(uint32_t slot) override;
    void     RemoveItem(uint32_t slot) override;
    uint32_t Build() override;
    uint32_t AcceptAttachModel(HModel model) override;
    uint32_t GetProfession() override;

    // The base components of the appearance; false (logged) when it names a choice the tables
    // do not offer.
    bool     SetBase();
    // 0 when race, sex or profession change (a new composite is needed).
    uint32_t BuildModel(uint32_t word, float * scale);
    void     SetItem(uint32_t composite, uint32_t colorId, uint32_t flags, uint32_t dye);
    void     SetFlags(uint32_t baseShow, uint32_t baseHide, uint32_t itemShow, uint32_t itemHide);
    void     ClearItems();
    uint32_t GetComponents(uint32_t words[CPS_COMPONENT_WORDS]) const;
    // Team colour 0 for none; the record may be null with a team colour.
    void     SetTabard(const CpsTabardRecord * record, uint32_t teamColor);
    void     RemoveTabard();
    float    Scale() const;

    uint32_t     appearance;
    CpsComponent base[CPS_POSITIONS];
    uint32_t     partClassFlags[CPS_PART_CLASS_WORDS] = {};
    uint8_t      partIndex[CPS_POSITIONS];
    CpsComponent items[CPS_POSITIONS];
    uint32_t     partMask = 0xFFFF;
    uint32_t     textureMask = 0xFFFF;
    uint32_t     pendingMask = 0;
    uint32_t     baseShown = 0xFFFF;
    uint32_t     itemShown = 0xFFFF;
    uint32_t     createFlags;
    uint32_t     profession;
    uint32_t     resolution;
    uint32_t     race;
    uint32_t     sex;
    std::vector<uint32_t> parts;   // the part files the model was last given
    uint32_t     partLoads = 0;  // part lists handed to the model

private:
    void Show(uint32_t positions, bool show);
    void ApplyCostumeVisibility();
    void EmptyItem(uint32_t position);
    void RebuildParts();
    // The composite ids of the word's face and hair style; 0 (logged) when not offered.
    uint32_t FaceId(const CpsAppearance & a) const;
    uint32_t HairId(const CpsAppearance & a) const;
    // The pieces in the word's colours; true when a layer is still a substitute.
    bool SetFace(const CpsAppearance & a, uint32_t face);
    bool SetHair(const CpsAppearance & a, uint32_t hair);
};

// The record's position (CPS_POSITION_NONE for kinds without one).
uint32_t CpsRecordPosition(const CpsRecord & record);
// The item composite's geometry for the composite's sex (null: the first sex).
uint32_t CpsPlayerCompositeGeometry(uint32_t composite, const CICompositePlayer * player);
// The active player composite, or null.
CICompositePlayer * CpsActivePlayer();
// The composite behind a player handle, or the active one for null.
CICompositePlayer * CpsPlayerFrom(HCompositePlayer handle);
// The model of a player composite: the composite textures at the resolution (blit id 0 and 2
// left out with `itemOnly`), the environment cube, created from the skeleton file.
HModel   CpsPlayerCreateModel(uint32_t skeleton, const Vec3 & position, uint32_t flags, uint32_t resolution,
                              bool itemOnly);
// The geometry of a record for the sex: the shared field, else the sex's own.
uint32_t CpsRecordGeometry(const CpsRecord & record, uint32_t sex);
