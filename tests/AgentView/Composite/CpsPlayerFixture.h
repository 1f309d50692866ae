// Player composites on a small composite data file: two races of one profession (race 1 with
// five faces, the option set that follows race 0's choices), a skeleton that takes part files,
// body pieces, hair, a tabard and armour pieces with and without the keep-base header bit, all
// with one-colour textures in the temporary archive.
#pragma once
#include "CpsFileBuilder.h"
#include "CpsTexPieces.h"
#include "AgentView/Composite/CpsPlayer.h"
#include "Client/Character/CharCli.h"



class CCpsPlayerFixture : public CCompositeFixture {
protected:
    static constexpr uint32_t TEXTURE_FIRST = 0x7000;  // textures and their companions from here on
    void SetUp() override {
        CCompositeFixture::SetUp();
        CCpsFileBuilder file(2);
        for (uint32_t race = 0; race < 2; ++race) {
            file.List(race, PROFESSION, 1, {file.Add(0, PROFESSION, Shared(NPC_BODY))});
            for (uint32_t sex = 0; sex < 2; ++sex) {
                std::vector<uint16_t> faces, hairs;
                for (uint32_t i = 0; i < (race ? 5u : 2u); ++i)
                    faces.push_back(file.Add(LIST_FACES[sex], PROFESSION, OwnSex(sex, NPC_PART + 0, 1)));
                for (uint32_t i = 0; i < 2; ++i)
                    hairs.push_back(file.Add(LIST_HAIR[sex], PROFESSION, OwnSex(sex, NPC_PART + 1, 1)));
                file.List(race, PROFESSION, LIST_FACES[sex], faces);
                file.List(race, PROFESSION, LIST_HAIR[sex], hairs);
            }
            // Lists 3, 4, 5 and 6 give the kinds 3, 4, 5 and 6.
            for (uint32_t kind = 3; kind <= 6; ++kind)
                file.List(race, PROFESSION, kind, {file.Add(kind, PROFESSION, Shared(NPC_PART + kind, 4))});
            file.List(race, PROFESSION, 9, {file.Add(7, PROFESSION, Shared(NPC_PART + 7, 1))});
        }
        // Armour pieces of position 3 (kind 15) with and without the keep-base bit, of
        // position 4 (kind 16) and 2 (kind 17), one of another profession.
        m_keepBase = file.Add(15, PROFESSION, Shared(NPC_PART + 8, 4), CPS_HEADER_KEEP_BASE);
        m_cover = file.Add(15, PROFESSION, Shared(NPC_PART + 8, 4));
        m_helm = file.Add(16, PROFESSION, Shared(NPC_PART + 8, 2));
        m_hood = file.Add(17, PROFESSION, Shared(NPC_PART + 8, 2));
        m_foreign = file.Add(16, PROFESSION + 1, Shared(NPC_PART + 8, 2));
        const std::vector<uint8_t> bytes = file.Pack();
        ASSERT_TRUE(CpsDataParse(bytes.data(), bytes.size()));
    }
    void TearDown() override {
        CpsReleaseActivePlayer();
        CCompositeFixture::TearDown();
    }

    // Fields with geometry for either sex and `textures` layers of the first sex.
    std::array<uint32_t, CPS_FIELDS> Shared(uint32_t geometry, uint32_t textures = 0) {
        std::array<uint32_t, CPS_FIELDS> fields{};
        fields[10] = geometry;
        for (uint32_t k = 0; k < textures; ++k)
            fields[1 + k] = Texture();
        return fields;
    }
    // Geometry and layers of one sex.
    std::array<uint32_t, CPS_FIELDS> OwnSex(uint32_t sex, uint32_t geometry, uint32_t textures) {
        std::array<uint32_t, CPS_FIELDS> fields{};
        fields[5 * sex] = geometry;
        for (uint32_t k = 0; k < textures; ++k)
            fields[5 * sex + 1 + k] = Texture();
        return fields;
    }
    // A one-colour piece texture and its half-resolution companion in the archive.
    uint32_t Texture() {
        const uint32_t id = m_nextTexture;
        m_nextTexture += 2;
        PutStream(id, 0, Picture({256, 256}, 0xFF000000 | id));
        PutStream(id + 1, 0, Picture({128, 128}, 0xFF000000 | id));
        return id;
    }
    static uint32_t Word(uint32_t race, uint32_t sex, int32_t height, uint32_t face = 0, uint32_t hairColor = 0,
                         uint32_t hairStyle = 0, uint32_t skin = 0, uint32_t profession = PROFESSION) {
        return CharCliAppearanceMakeField(0, face) | CharCliAppearanceMakeField(1, hairColor) |
               CharCliAppearanceMakeField(2, hairStyle) | CharCliAppearanceMakeField(3, profession) |
               CharCliAppearanceMakeField(4, race) | CharCliAppearanceMakeField(5, uint32_t(height) & 0xF) |
               CharCliAppearanceMakeField(6, sex) | CharCliAppearanceMakeField(7, skin);
    }
    HCompositePlayer Player(uint32_t word, HModel * model = nullptr, float * scale = nullptr) {
        HCompositePlayer handle = CpsCreatePlayer(0, 0, word, {}, model, scale);
        if (handle)
            m_open.push_back(handle);
        return handle;
    }
    static CICompositePlayer * Of(HCompositePlayer handle) { return CpsPlayerFrom(handle); }

    uint32_t m_nextTexture = TEXTURE_FIRST;
    uint16_t m_keepBase = 0, m_cover = 0, m_helm = 0, m_hood = 0, m_foreign = 0;
};
