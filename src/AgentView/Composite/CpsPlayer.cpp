// Player composites: the appearance word, the pieces it chooses, their components and the
// appearance changes.
#include "AgentView/Composite/CpsPlayer.h"
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharData.h"
#include "Const/ConstChar.h"
#include "Const/ConstView.h"

namespace ICpsPlayer {

// Turns a player's packed appearance word into dressed components and applies later changes to it.
// CpsAppearance::From unpacks the word, FaceId and HairId map its choices to composite ids, and
// SetFace, SetHair and SetBase fill the base components through CpsComponent::Set. Set takes the
// textures, Upgrade replaces low-resolution substitutes and Blit draws the layers into the model.
// BuildModel compares a new word with the held one and marks in partMask and textureMask the
// positions to rebuild before it queues a build.
constexpr uint32_t FIELD_SHARED_GEOMETRY = 10;
constexpr uint32_t LIST_FACES_SEX1 = 10, LIST_FACES_SEX0 = 11, LIST_HAIR_SEX1 = 12, LIST_HAIR_SEX0 = 13;
constexpr uint32_t POSITION_FACE = 0, POSITION_HAIR = 2;
constexpr uint32_t FACE_OPTION_SETS = 3;
constexpr uint32_t COLOR_BYTES = 5;
constexpr uint32_t OPTION_FIELD_FACE = 0, OPTION_FIELD_HAIR_STYLE = 2;
// Body pieces of positions 3-6 from lists 3, 5, 6 and 4.
constexpr uint32_t BODY_POSITIONS[] = {3, 4, 5, 6};
constexpr uint32_t BODY_LISTS[] = {3, 5, 6, 4};
constexpr uint32_t SKIN_POSITIONS = 0x79;  // 0, 3, 4, 5, 6
constexpr uint32_t ALL_POSITIONS = 0xFF;

uint32_t Faces(uint32_t sex) {
    return sex ? LIST_FACES_SEX1 : LIST_FACES_SEX0;
}

uint32_t Hairs(uint32_t sex) {
    return sex ? LIST_HAIR_SEX1 : LIST_HAIR_SEX0;
}

// A 5-byte colour of the table by (option set, index mod count); none for an empty table.
std::optional<ConstColorTransform> Color(bool hair, ConstCharChoice choice, uint32_t sex, uint32_t profession) {
    uint32_t count = 0;
    const uint8_t * colors = hair ? ConstGetHairColor(choice.race, sex, profession, &count)
                                  : ConstGetSkinColor(choice.race, sex, profession, &count);
    // Also keeps the modulo below from dividing by zero.
    if (!count)
        return std::nullopt;
    // With 5 colours, choice 7 wraps to index 2 and reads from byte 10.
    return ConstDecodeItemColor(colors + choice.choice % count * COLOR_BYTES);
}

} // namespace ICpsPlayer

using namespace ICpsPlayer;

CpsAppearance CpsAppearance::From(uint32_t word) {
    // The height field is read as a signed four-bit number: 7 stays 7, 8 becomes -8 and 15 becomes
    // -1.
    const uint32_t height = CharCliAppearanceGetField(5, word);
    // The values fill the struct in declaration order, so reordering its members would silently
    // mix up the fields.
    return {CharCliAppearanceGetField(0, word), CharCliAppearanceGetField(1, word),
            CharCliAppearanceGetField(2, word), CharCliAppearanceGetField(3, word),
            CharCliAppearanceGetField(4, word), height >= 8 ? int32_t(height) - 16 : int32_t(height),
            CharCliAppearanceGetField(6, word), CharCliAppearanceGetField(7, word)};
}

uint32_t CpsRecordGeometry(const CpsRecord & record, uint32_t sex) {
    // Without a shared geometry, sex 0 reads field 0 and sex 1 reads field 5. Sex must be 0 or 1.
    return record.fields[FIELD_SHARED_GEOMETRY] ? record.fields[FIELD_SHARED_GEOMETRY] : record.fields[5 * sex];
}

uint32_t CpsRecordPosition(const CpsRecord & record) {
    const uint32_t kind = CpsRecordKind(record);
    // The bound keeps a kind beyond the class table from being looked up; such a record has no
    // position.
    return kind < CONST_COMPOSITE_CLASSES ? ConstGetCompositeValue(kind) : CPS_POSITION_NONE;
}

// Nulling each layer after closing it lets this run repeatedly, as it does when Set is followed by
// the destructor, without closing a handle twice.
void CpsComponent::Empty() {
    for (HGrTexture & layer : layers) {
        HandleCloseSafe(layer);
        layer = nullptr;
    }
    flags = half = id = geometry = 0;
    first.reset();
    second.reset();
}

bool CpsComponent::Set(uint32_t composite, uint32_t sex, uint32_t resolution, bool * valid) {
    // Emptying comes first, so a composite of 0 or without a record leaves the component empty. It
    // also drops both colours, which callers must therefore assign after Set.
    Empty();
    const CpsRecord * record = composite ? CpsDataGetRecord(composite) : nullptr;
    *valid = record != nullptr;
    if (!record)
        return false;
    id = composite;
    half = 5 * sex;
    // For sex 1 half is 5, so texture[0] to texture[3] are fields 6 to 9; for sex 0 they are
    // fields 1 to 4.
    const uint32_t * texture = &record->fields[half + 1];
    // Non-item pieces take both colours regardless of masks. An item takes the first only with a
    // mask in layer 1, the second with a mask in layer 3 or the header's dye bit.
    if (CpsRecordKind(*record) < CPS_KIND_FIRST_ITEM) {
        flags = CPS_COMP_COLOR_FIRST | CPS_COMP_COLOR_SECOND;
    } else {
        if (texture[1])
            flags |= CPS_COMP_COLOR_FIRST;
        if (texture[3] || (record->header & CPS_HEADER_DYE_SECOND_PAIR))
            flags |= CPS_COMP_COLOR_SECOND;
    }
    if (resolution)
        flags |= CPS_COMP_HALF;
    if (record->header & CPS_HEADER_KEEP_BASE)
        flags |= CPS_COMP_KEEP_BASE;
    geometry = CpsRecordGeometry(*record, sex);
    bool substitute = false;
    for (uint32_t k = 0; k < CPS_LAYERS; ++k) {
        if (!texture[k])
            continue;
        bool taken = false;
        layers[k] = CpsCacheGetTexture(texture[k], resolution ? CPS_CACHE_HALF : CPS_CACHE_ALTERNATE, &taken);
        if (taken) {
            // Remembers per layer what Upgrade has to ask for again: a substitute in layer 2 sets
            // bit 7.
            flags |= 1u << (CPS_COMP_SUBSTITUTE_SHIFT + k);
            substitute = true;
        }
    }
    return substitute;
}

bool CpsComponent::Upgrade(uint32_t resolution) {
    if (!id)
        return false;
    // The record is not checked for null: id is set only once Set has found one, and the tables
    // are read-only after loading.
    const CpsRecord * record = CpsDataGetRecord(id);
    bool waiting = false;
    for (uint32_t k = 0; k < CPS_LAYERS; ++k) {
        const uint32_t bit = 1u << (CPS_COMP_SUBSTITUTE_SHIFT + k);
        // Layers that already have their real texture are left alone.
        if (!(flags & bit))
            continue;
        bool taken = false;
        HGrTexture next = CpsCacheGetTexture(record->fields[half + 1 + k], resolution ? CPS_CACHE_HALF : 0, &taken);
        HandleCloseSafe(layers[k]);
        layers[k] = next;
        // Clearing the bit ends the requests for this layer; while it stays set, the next call
        // tries again.
        if (taken)
            waiting = true;
        else
            flags &= ~bit;
    }
    return waiting;
}

void CpsComponent::Blit(HModel model, uint32_t profession, uint32_t sex, uint32_t position,
                        uint32_t resolution) const {
    constexpr ImgBltMode SKIN_MODE = IMG_BLT_BLEND, DETAIL_MODE = 0;
    // Layer 2 goes to the skin texture and layer 0 to the detail texture. Each is coloured through
    // its mask only when both the flag and a colour are present; otherwise it is drawn as it is.
    if (layers[2]) {
        if (flags & CPS_COMP_COLOR_SECOND && second)
            Composite::ITextureBlit(model, layers[2], profession, sex, CPS_BLIT_SKIN, position, resolution, SKIN_MODE,
                                    *second, layers[3]);
        else
            CpsTexBlit(model, layers[2], profession, sex, CPS_BLIT_SKIN, position, resolution, SKIN_MODE);
    }
    if (layers[0]) {
        if (flags & CPS_COMP_COLOR_FIRST && first)
            Composite::ITextureBlit(model, layers[0], profession, sex, CPS_BLIT_DETAIL, position, resolution,
                                    DETAIL_MODE, *first, layers[1]);
        else
            CpsTexBlit(model, layers[0], profession, sex, CPS_BLIT_DETAIL, position, resolution, DETAIL_MODE);
    }
}

CICompositePlayer::CICompositePlayer(HModel model, uint32_t flags, uint32_t resolution, uint32_t appearance,
                                     const CpsAppearance & found)
    : CIComposite(model), appearance(appearance), createFlags(flags), profession(found.profession),
      resolution(resolution), race(found.race), sex(found.sex) {
    std::fill(std::begin(partIndex), std::end(partIndex), CPS_PART_NONE);
}

float CICompositePlayer::Scale() const {
    // Passes the raw height field, not the signed height of CpsAppearance.
    return CharDataGetHeightScale(profession, sex, CharCliAppearanceGetField(5, appearance));
}

// The face option sets are the races: a value past the first set's choices counts on into
// the next. 0 (logged) when the value lies beyond the sets or the data file lacks the list.
uint32_t CICompositePlayer::FaceId(const CpsAppearance & a) const {
    uint32_t set = 0, value = a.face;
    for (; set < FACE_OPTION_SETS; ++set) {
        const uint32_t count = ConstCharAppearanceOptionCount(OPTION_FIELD_FACE, set, profession, sex);
        if (value < count)
            break;
        // With 10 choices in set 0 and 8 in set 1, face 13 becomes choice 3 of set 1.
        value -= count;
    }
    uint32_t count = 0;
    const uint16_t * faces = set < FACE_OPTION_SETS ? CpsDataGetList(Faces(sex), set, profession, &count) : nullptr;
    if (!faces)
        LogPrintA(LOG_LEVEL_ERROR, "Composite: face %u of appearance %#x is not offered", a.face, appearance);
    // The list's length can differ from the option count checked above, so the modulo keeps the
    // index inside it.
    return faces ? faces[value % count] : 0;
}

uint32_t CICompositePlayer::HairId(const CpsAppearance & a) const {
    const ConstCharChoice style = ConstCharSplitOptionField2(a.hairStyle, profession, sex);
    uint32_t count = 0;
    const uint16_t * hairs = nullptr;
    // The style is checked against its set before any list is read, so an out-of-range choice
    // gives 0 instead of wrapping round.
    if (style.race < FACE_OPTION_SETS &&
        style.choice < ConstCharAppearanceOptionCount(OPTION_FIELD_HAIR_STYLE, style.race, profession, sex))
        hairs = CpsDataGetList(Hairs(sex), style.race, profession, &count);
    if (!hairs)
        LogPrintA(LOG_LEVEL_ERROR, "Composite: hair style %u of appearance %#x is not offered", a.hairStyle,
                  appearance);
    return hairs ? hairs[style.choice % count] : 0;
}

bool CICompositePlayer::SetFace(const CpsAppearance & a, uint32_t face) {
    bool valid = false;
    const bool substitute = base[POSITION_FACE].Set(face, sex, resolution, &valid);
    // The colours follow Set because Set clears them. The first is the hair colour, the second the
    // skin colour.
    base[POSITION_FACE].first = Color(true, ConstCharSplitOptionField1(a.hairColor, profession), sex, profession);
    base[POSITION_FACE].second = Color(false, ConstCharSplitOptionField7(a.skinColor, profession), sex, profession);
    return substitute;
}

bool CICompositePlayer::SetHair(const CpsAppearance & a, uint32_t hair) {
    bool valid = false;
    // The second colour stays empty, so Blit draws a hair's layer 2 uncoloured.
    const bool substitute = base[POSITION_HAIR].Set(hair, sex, resolution, &valid);
    base[POSITION_HAIR].first = Color(true, ConstCharSplitOptionField1(a.hairColor, profession), sex, profession);
    return substitute;
}

bool CICompositePlayer::SetBase() {
    const CpsAppearance a = CpsAppearance::From(appearance);
    // Hair is looked up only once the face is found, so a hair of 0 covers a failure of either.
    const uint32_t face = FaceId(a), hair = face ? HairId(a) : 0;
    if (!hair)
        return false;
    // pendingMask collects the positions that still show a substitute.
    if (SetFace(a, face))
        pendingMask |= 1u << POSITION_FACE;
    if (SetHair(a, hair))
        pendingMask |= 1u << POSITION_HAIR;
    const auto skin = Color(false, ConstCharSplitOptionField7(a.skinColor, profession), sex, profession);
    // The face's first colour was set by SetFace from the hair colour, so testing it here tests
    // the hair table.
    if (!skin || !base[POSITION_FACE].first) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: appearance %#x has no skin or hair colour", appearance);
        return false;
    }
    for (uint32_t i = 0; i < std::size(BODY_POSITIONS); ++i) {
        uint32_t count = 0;
        const uint16_t * ids = CpsDataGetList(BODY_LISTS[i], race, profession, &count);
        bool valid = false;
        CpsComponent & c = base[BODY_POSITIONS[i]];
        // A missing list leaves the body piece empty without failing the whole base; otherwise the
        // list's first id is worn.
        if (ids && c.Set(ids[0], sex, resolution, &valid))
            pendingMask |= 1u << BODY_POSITIONS[i];
        c.second = skin;
    }
    return true;
}

uint32_t CICompositePlayer::BuildModel(uint32_t word, float * scale) {
    const CpsAppearance was = CpsAppearance::From(appearance), now = CpsAppearance::From(word);
    // These three select the tables and record halves already in use, so a change is refused
    // before anything is touched.
    if (now.profession != was.profession || now.race != was.race || now.sex != was.sex)
        return 0;
    const bool skin = now.skinColor != was.skinColor, hairColor = now.hairColor != was.hairColor;
    const bool face = now.face != was.face, style = now.hairStyle != was.hairStyle;
    // A word whose face or hair the tables do not offer keeps the last good pieces.
    const uint32_t faceId = face || hairColor || skin ? FaceId(now) : base[POSITION_FACE].id;
    // If the face was refused this keeps the current hair id, but the test below still rejects the
    // word because faceId is 0.
    const uint32_t hairId = faceId && (hairColor || style) ? HairId(now) : base[POSITION_HAIR].id;
    if (faceId && hairId && word != appearance) {
        // Stored before the steps below because Scale reads the height from this member.
        appearance = word;
        if (skin) {
            const auto colour = Color(false, ConstCharSplitOptionField7(now.skinColor, profession), sex, profession);
            // Recolours the skin positions in place, keeping their textures and geometry.
            for (uint32_t p = 0; p < CPS_POSITIONS; ++p)
                if (SKIN_POSITIONS >> p & 1)
                    base[p].second = colour;
            textureMask |= ALL_POSITIONS;
        }
        // Substitutes taken here are not upgraded.
        if (face || hairColor || skin) {
            SetFace(now, faceId);
            // Only a different face changes geometry; a new hair or skin colour needs just the
            // textures redrawn.
            if (face)
                partMask |= 1u << POSITION_FACE;
            textureMask |= 1u << POSITION_FACE;
        }
        if (hairColor || style) {
            SetHair(now, hairId);
            textureMask |= 1u << POSITION_HAIR;
            // As with the face, a new hair colour alone leaves the parts as they are.
            if (style)
                partMask |= 1u << POSITION_HAIR;
        }
        // A height change acts on the model directly and marks no position for rebuilding.
        if (now.height != was.height)
            ModelSetScale(model, Scale());
        if (partMask || textureMask)
            QueueBuild();
    }
    // Reports the scale of the word now held, so after a refused face or hair it is the old one,
    // still with a result of 1.
    if (scale)
        *scale = Scale();
    return 1;
}
