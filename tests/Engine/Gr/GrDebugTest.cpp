/*
 * Checks the debug modes: 0 and 1 only switch the performance overlay by a command, while 2 to 5
 * also build substitute materials, from which one is chosen by a part's object and creation flags.
 * The tests either call GrDebugCreate directly and release the object it returns, or set the mode
 * on the device and watch its effect on clearing and lighting.
 */
#include "Engine/Gr/GrDebug.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Gr/Support/GrTexFixture.h"

#include <cstdlib>

namespace {

class GrDebug : public GrTextureFixture {
protected:
    // Each call returns only what was sent since the recorder was last cleared, because the text
    // is dropped once it is read.
    std::string Sent() {
        Flush();
        std::string text = m_recorder.Text();
        m_recorder.Clear();
        return text;
    }
    // The colour of the one texture of a substitute.
    uint32_t Colour(const GrDebugMaterial & entry) {
        const uint32_t * ids = nullptr;
        EXPECT_EQ(DdiMaterialGetTextures(entry.collageId, &ids), 1u);
        uint32_t texels[16] = {};
        DdiTextureBltAll(ids[0], texels, IMG_ARGB_8888, 16, 0);
        return texels[5];
    }
};

// Block colours keep five or six bits a channel.
bool Near(uint32_t got, uint32_t want) {
    // The channels are compared one by one, alpha included. A 5-bit channel moves in steps of
    // about 8: 0xE0 can come back as 0xE7, which is 7 away and within the limit.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > 8)
            return false;
    return true;
}

} // namespace

TEST_F(GrDebug, EveryModeSwitchesTheOverlayOfTheDefaultDevice) {
    EXPECT_EQ(GrDebugCreate(1), nullptr);
    EXPECT_EQ(Sent(), "b1 ENABLE_PERF_HUD on=1\nb1 -> 0\n");
    EXPECT_EQ(GrDebugCreate(0), nullptr);
    EXPECT_EQ(Sent(), "b1 ENABLE_PERF_HUD on=0\nb1 -> 0\n");
    // Through the device, which keeps the mode; the substitutes switch the overlay off.
    GrDeviceSetDebugMode(m_device, 1);
    EXPECT_EQ(GrDeviceGetDebugMode(m_device), 1u);
    EXPECT_EQ(Sent(), "b1 ENABLE_PERF_HUD on=1\nb1 -> 0\n");
    GrDeviceSetDebugMode(m_device, 3);
    EXPECT_EQ(GrDeviceGetDebugMode(m_device), 3u);
    EXPECT_EQ(Sent(), "b1 ENABLE_PERF_HUD on=0\nb1 -> 0\n");
}

TEST_F(GrDebug, ModeFiveColoursPartsByClass) {
    GrDebugDraw * debug = GrDebugCreate(5);
    ASSERT_TRUE(debug);
    ASSERT_EQ(debug->Entries().size(), 6u);
    EXPECT_FALSE(debug->ClearOverride());
    struct Case {
        uint32_t objectFlags;
        uint32_t creationFlags;
        uint32_t entry;
        uint32_t colour;
    };
    const uint32_t grey = 0xFFE0E0E0, blue = 0xFF00A0FF, red = 0xFFFF0000, magenta = 0xFFE000E0;
    // The entries lie in pairs: 0 and 1 for ordinary parts, 2 and 3 for translucent ones, 4 and 5
    // for creation flags 0x20000, 0x40000 or 0x80000, which win over translucency. Creation flag
    // 0x80 selects the odd entry, so a translucent part with 0x40080 gets 4 + 1 = 5. The last row
    // sets 0x80000 as an object flag, where it has no effect.
    const Case cases[] = {
        {0, 0x100, 0, grey},
        {0, 0x180, 1, blue},
        {GR_MATERIAL_TRANSLUCENT, 0x100, 2, red},
        {GR_MATERIAL_TRANSLUCENT, 0x80, 3, red},
        {0, 0x40000, 4, magenta},
        {GR_MATERIAL_TRANSLUCENT, 0x40080, 5, magenta},
        {GR_MATERIAL_TRANSLUCENT, 0x20000, 4, magenta},
        {0, 0x80080, 5, magenta},
        // Other object flags play no part.
        {0x80000, 0x10000, 0, grey},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.entry);
        const GrDebugMaterial & chosen = debug->Substitute(c.objectFlags, c.creationFlags);
        EXPECT_EQ(&chosen, &debug->Entries()[c.entry]);
        EXPECT_EQ(chosen.creationFlags & 0x180, c.entry % 2 ? 0x180u : 0x100u);
        EXPECT_TRUE(Near(Colour(chosen), c.colour)) << std::hex << Colour(chosen);
    }
    debug->Release();
    // Modes 2-4 only tell culled parts from others.
    for (uint32_t mode = 2; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        debug = GrDebugCreate(mode);
        ASSERT_EQ(debug->Entries().size(), 2u);
        EXPECT_EQ(debug->ClearOverride(), mode != 4);
        // Only 0x80 counts in these modes, so even a translucent part with 0x40000 gets entry 0.
        EXPECT_EQ(&debug->Substitute(GR_MATERIAL_TRANSLUCENT, 0x40000), &debug->Entries()[0]);
        EXPECT_EQ(&debug->Substitute(0, 0x80), &debug->Entries()[1]);
        debug->Release();
    }
}

TEST_F(GrDebug, ModesTwoAndThreeClearTheColourTarget) {
    struct Case {
        uint32_t    mode;
        uint32_t    flags;
        const char * sent;
    };
    // In the flags sent, 1 is colour, 2 depth and 4 stencil. Modes 2 and 3 add the 1 and replace
    // the colour by 0x80, so depth alone becomes 0x3 and depth with stencil 0x7; modes 4 and 0
    // send the request unchanged.
    const Case cases[] = {
        {2, GR_CLEAR_DEPTH, "b2 CLEAR flags=0x3 argb=0x80\n"},
        {3, GR_CLEAR_DEPTH | GR_CLEAR_STENCIL, "b2 CLEAR flags=0x7 argb=0x80\n"},
        {4, GR_CLEAR_DEPTH, "b2 CLEAR flags=0x2 argb=0xff102030\n"},
        {0, GR_CLEAR_DEPTH, "b2 CLEAR flags=0x2 argb=0xff102030\n"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.mode);
        GrDeviceSetDebugMode(m_device, c.mode);
        // Setting the mode sends an overlay command of its own, which is dropped here so that the
        // clear is read alone.
        Sent();
        GrDeviceClear(m_device, c.flags, 0xff102030);
        EXPECT_EQ(Sent(), std::string(c.sent) + "b2 -> 0\n");
    }
}

TEST_F(GrDebug, PartsAreLitWhileSubstitutesAreOn) {
    uint32_t op = 0;
    HandleRec * texture = GrTestCreateTexture();
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 2);
    CGrMaterial * object = GrMaterialFromHandle(material);
    const float vertices[3][5] = {{0, 0, 10, 0, 0}, {1, 0, 10, 1, 0}, {0, 1, 10, 0, 1}};
    const uint16_t triangle[3] = {0, 1, 2};
    GrIdObject * geoset = GrGeosetAllocObject(3, GR_VERTEX_XYZ_UV, vertices, 3, triangle, 0);
    const uint32_t geosetId = geoset->Id();
    HGrModel model = GrModelAllocObject(1, &geosetId, &object, 0, 0);
    geoset->Release();
    GrModelObjectResetTransform(model, 0);
    GrTestBindCamera(1, &model);
    HGrLightZone zone = GrLightZoneCreate(0);
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, white, 1);
    GrModelsSetLightZone(1, &model, zone);
    for (uint32_t mode : {0u, 4u, 1u}) {
        SCOPED_TRACE(mode);
        GrDeviceSetDebugMode(m_device, mode);
        // The mask is reset because a value left from the previous round would look like lighting
        // done by this render. Mode 1 follows mode 4, so it also shows that lighting ends with the
        // substitutes.
        GrModelTestPart(model, 0).lightMask = 0;
        GrDeviceRenderModels(m_device, 1, &model, 0);
        GrDevicePresent(m_device);
        EXPECT_EQ(GrModelTestPart(model, 0).lightMask != 0, mode == 4);
    }
    // Users are closed before what they use: the light before its zone, the model before its
    // material, the material before its texture.
    for (HandleRec * handle : {light, zone, model, material, texture})
        HandleClose(handle);
}
