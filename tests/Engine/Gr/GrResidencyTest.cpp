/*
 * Checks how resource releases, texture touches and texture updates reach the devices that hold
 * the resource, by comparing the text a recording back end collects with an expected stream. The
 * fixture opens two devices, a case acts on them through their ids, and a flush of both brings
 * queued work into the text. The first test runs a table of such cases on fresh devices; the
 * second follows one texture id through being released, reused and released again.
 */
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrDevInt.h"
#include "Support/TestAssert.h"

#include <functional>
#include <sstream>
#include <string>

namespace {

// Carries the texture kind but gets wrapped in a geometry handle at the end of the second test, so
// the handle's type name is the only thing wrong there.
class CTexture : public GrIdObject {
public:
    CTexture() : GrIdObject(GR_KIND_TEXTURE) {}
};

// Two devices on the recorder; what a case queues is read by flushing the first, then the second.
class GrResidency : public testing::Test {
protected:
    void Open() {
        for (HGrDevice & handle : m_handles) {
            handle = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
            GrDeviceValidate(handle);
        }
        // Drops whatever opening and validating the devices recorded, so expected streams start
        // with the case's own calls.
        m_recorder.Clear();
    }
    void CloseAll() {
        for (HGrDevice & handle : m_handles) {
            HandleClose(handle);
            // A cleared entry keeps a later CloseAll, such as the destructor's, from closing the
            // same handle twice.
            handle = nullptr;
        }
    }
    uint32_t Id(int n) const { return GrTestDeviceId(m_handles[n]); }
    // Returns everything recorded since Open, including output of flushes the case made itself.
    std::string FlushBoth() {
        for (HGrDevice handle : m_handles)
            IGrDev::Flush(IGrDev::FromId(GrTestDeviceId(handle)));
        return m_recorder.Text();
    }
    // The body runs before the members are destroyed, so the devices close while the recorder
    // still exists.
    ~GrResidency() override { CloseAll(); }

    CGrRecorder m_recorder{DDI_BACKEND_DX9};
    HGrDevice   m_handles[2] = {};
};

} // namespace

TEST_F(GrResidency, ReleasesTouchesAndUpdatesGoToTheDevicesConcerned) {
    struct Case {
        const char *                              name;
        std::function<void(uint32_t, uint32_t)> act;  // the two device ids
        const char *                              stream;
    };
    const Case cases[] = {
        // No back end in this program ever makes pixel programs resident.
        {"a kind never made resident", [](uint32_t, uint32_t) { GrIdRelease(GR_KIND_PIXEL_PROGRAM, 3); }, ""},
        {"an id held by two devices", [](uint32_t a, uint32_t b) {
             GrIdSetResident(a, GR_KIND_GEOSET, 7);
             GrIdSetResident(b, GR_KIND_GEOSET, 7);
             GrIdRelease(GR_KIND_GEOSET, 7);
             // The first release cleared the id on both devices, so this one adds nothing to the
             // stream.
             GrIdRelease(GR_KIND_GEOSET, 7); },
         "b0 RELEASE_RESOURCE kind=4 id=7\nb0 -> 0\nb0 RELEASE_RESOURCE kind=4 id=7\nb0 -> 0\n"},
        {"another kind or id", [](uint32_t a, uint32_t) {
             GrIdSetResident(a, GR_KIND_GEOSET, 70);
             GrIdRelease(GR_KIND_MATERIAL_OBJECT, 70);
             GrIdRelease(GR_KIND_GEOSET, 71);
             // 70 is bit 6 of word 2 in a 32-bit bitmap, so id 6 has the same bit position in
             // another word, and 71 above is its neighbour.
             GrIdRelease(GR_KIND_GEOSET, 6); }, ""},
        {"32 entries or more ignore the mask", [](uint32_t a, uint32_t) {
             uint32_t ids[32];
             for (uint32_t i = 0; i < 32; ++i)
                 ids[i] = 100 + i;
             // Ids 100 to 131 fill bits 4 to 31 of word 3 and bits 0 to 3 of word 4, although the
             // mask is 0.
             GrIdTouch(a, 32, ids, 0, 1.0f); },
         "b1 TOUCH_TEXTURES words=5 0x0 0x0 0x0 0xfffffff0 0xf\nb1 -> 0\n"},
        {"fewer follow the mask", [](uint32_t a, uint32_t) {
             const uint32_t ids[] = {1, 2, 3};
             // Mask bits 0 and 2 pick ids 1 and 3, giving 0x2 | 0x8 = 0xa.
             GrIdTouch(a, 3, ids, 0b101, 0.0f); },
         "b1 TOUCH_TEXTURES words=1 0xa\nb1 -> 0\n"},
        {"no id is skipped", [](uint32_t, uint32_t b) {
             const uint32_t ids[] = {GR_ID_NONE, 33};
             GrIdTouch(b, 2, ids, 0b11, 0.0f); },
         "b1 TOUCH_TEXTURES words=2 0x0 0x2\nb1 -> 0\n"},
        {"the touch keeps its length after a flush", [](uint32_t a, uint32_t) {
             const uint32_t ids[] = {5};
             GrIdTouch(a, 1, ids, 1, 0.0f);
             // FlushBoth flushes this device a second time, which yields the one-word touch with
             // its bit cleared.
             IGrDev::Flush(IGrDev::FromId(a)); },
         "b1 TOUCH_TEXTURES words=1 0x20\nb1 -> 0\nb1 TOUCH_TEXTURES words=1 0x0\nb1 -> 0\n"},
        {"updates go where the texture is resident", [](uint32_t, uint32_t b) {
             GrIdSetResident(b, GR_KIND_TEXTURE, 9);
             GrIdUpdateTexture(9, {1, 2, 3, 4});
             GrIdUpdateTexture(8, {1, 2, 3, 4}); },
         "b1 UPDATE_TEXTURE texture=9 left=1 top=2 right=3 bottom=4\nb1 -> 0\n"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.act(Id(0), Id(1));
        EXPECT_EQ(FlushBoth(), c.stream);
        CloseAll();
    }
    // The loop closed its last pair, and the asserting calls below need a live device id.
    Open();
    const uint32_t ids[] = {1};
    EXPECT_ASSERTS(GrIdTouch(Id(0), 1, ids, 1, -1.0f));
    EXPECT_ASSERTS(GrIdSetResident(Id(0), GR_KIND_NONE, 1));
    EXPECT_ASSERTS(GrIdRelease(GR_KIND_NONE, 1));
}

TEST_F(GrResidency, AReleasedIdHandedOutAgainIsMadeResidentAfresh) {
    Open();
    m_recorder.ScriptResidentOnTouch();
    HGrDevice device = m_handles[0];
    // Reads the id before closing the handle, so callers can compare ids of textures already
    // dropped.
    auto touchAndDrop = [&](bool touch) {
        HandleRec * texture = GrTextureCreateRenderTarget({64, 64}, true);
        uint32_t id = GrTextureGetId(GrTextureRefFromHandle(texture));
        if (touch)
            GrDeviceTouchTextures(device, 1, &texture);
        HandleClose(texture);
        return id;
    };
    uint32_t id = touchAndDrop(true);
    // Equal ids prove that closing the texture freed its id for the next one.
    EXPECT_EQ(touchAndDrop(false), id);
    EXPECT_EQ(touchAndDrop(true), id);
    // The bitmap reaches just to the word holding the id: id 33 would give two words, 0x0 0x2, or
    // two zero words when untouched.
    auto touchLine = [&](bool touched) {
        std::string line = "b1 TOUCH_TEXTURES words=" + std::to_string(id / 32 + 1);
        for (uint32_t word = 0; word <= id / 32; ++word)
            line += " 0x" + (std::ostringstream() << std::hex << (touched && word == id / 32 ? 1u << id % 32 : 0u)).str();
        return line + "\nb1 -> 0\n";
    };
    std::string release = "b0 RELEASE_RESOURCE kind=10 id=" + std::to_string(id) + "\nb0 -> 0\n";
    // The drop of the untouched texture released nothing: its bit went with the first release.
    EXPECT_EQ(FlushBoth(), touchLine(true) + release + touchLine(true) + release + touchLine(false));

    HandleRec * wrong = HandleCreate(new CTexture, "HGrGeometry", HandleKey("grgm"), nullptr, nullptr);
    EXPECT_ASSERTS(GrDeviceTouchTextures(device, 1, &wrong));
    HandleClose(wrong);
}
