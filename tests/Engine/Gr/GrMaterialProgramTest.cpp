// Material programs and the materials made of them: their records, flags and sort orders, what
// they share, how a back end prepares them and how they go away.
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/Support/GrMatFixture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrDevInt.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Shader 1.1 token streams: "tex t0; mov r0, t0" and "dcl_position v0; m4x4 oPos, v0, c0".
const std::vector<uint32_t> PIXEL_A = {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000001, 0x800F0000, 0xB0E40000,
                                       0x0000FFFF};
// Equal to PIXEL_A in length and differing in two tokens, so the two make separate programs.
const std::vector<uint32_t> PIXEL_B = {0xFFFF0101, 0x00000042, 0xB00F0001, 0x00000001, 0x800F0000, 0xB0E40001,
                                       0x0000FFFF};
const std::vector<uint32_t> VERTEX = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014, 0xC00F0000,
                                      0x90E40000, 0xA0E40000, 0x0000FFFF};

// What a program handle shows a back end.
struct ProgramData {
    std::vector<uint32_t>    tokens;
    std::vector<std::string> names;
    // Compares tokens and names together, so one expectation covers the whole program.
    bool operator==(const ProgramData &) const = default;
};

// GoogleTest finds this by the argument's type and prints both lists when a comparison fails.
void PrintTo(const ProgramData & data, std::ostream * out) {
    *out << testing::PrintToString(data.tokens) << ' ' << testing::PrintToString(data.names);
}

GrIdObject * Program(HGrMaterialProgram handle) {
    // The object behind the handle shows whether two handles share one program, and carries the id
    // that a back end knows it by.
    return static_cast<GrIdObject *>(HandleGetObject(handle, HandleKey("grmp")));
}

ProgramData ReadProgram(const DdiCallbacks & table, uint32_t kind, uint32_t id) {
    uint32_t size = 0;
    uint32_t count = 0;
    const void * tokens = nullptr;
    const char * const * names = nullptr;
    (kind == GR_KIND_PIXEL_PROGRAM ? table.pixelProgramGetData : table.vertexProgramGetData)(id, &size, &tokens,
                                                                                               &count, &names);
    // The table gives the size in bytes and a token has 4, hence the division. Tokens and names
    // are copied out, so the result can still be compared after the program itself is gone.
    ProgramData data{std::vector<uint32_t>(size / 4), {}};
    std::memcpy(data.tokens.data(), tokens, size);
    data.names.assign(names, names + count);
    return data;
}

// The arguments of a program material; empty arrays are passed as none.
struct Args {
    // The number of blends is the number of passes. The defaults describe one opaque pass with one
    // texture, so a case names just what it changes.
    std::vector<uint32_t>           blends = {1};
    std::vector<uint32_t>           perPass = {1};  // textures of each pass
    std::vector<uint32_t>           stageFlags;
    std::vector<int32_t>            coords;
    std::vector<int32_t>            transforms;
    uint32_t                        creation = 0;
    // 0 leaves the choice to the material: the cases of Creation then get 2 when opaque, 11 when
    // translucent, and 12 or 13 with creation flag 0x100000 or 0x200000.
    uint32_t                        sortOrder = 0;
    bool                            vertex = false;  // the first pass has the vertex program, the others none
    std::vector<HGrMaterialProgram> pixel;           // empty: passes alternate the fixture's two
    // Where the material's textures start in the fixture's array; another start gives other
    // textures with equal stages.
    uint32_t                        firstTexture = 0;
};

template <class T>
const T * OrNone(const std::vector<T> & values) {
    // An optional array is left out by passing null, so an empty vector must not hand over
    // whatever its data pointer holds.
    return values.empty() ? nullptr : values.data();
}

class GrMaterialPrograms : public GrMatFixture {
protected:
    GrMaterialPrograms() {
        m_pixel[0] = Create(0, PIXEL_A, {"grModelColor"});
        m_pixel[1] = Create(0, PIXEL_B, {});
        m_vertex = Create(1, VERTEX, {"grWorldViewProj", "skyHazeScale"});
    }
    ~GrMaterialPrograms() override {
        // This body runs before the base fixture is torn down, so the handles may close while
        // materials still use the programs. That works because a material keeps its programs
        // itself, as PreparedAndReleased shows.
        for (HGrMaterialProgram program : m_programs)
            HandleClose(program);
    }

    HGrMaterialProgram Create(uint32_t kind, const std::vector<uint32_t> & tokens,
                              const std::vector<const char *> & names) {
        // Each call makes a handle of its own, even when the program behind it is shared, and each
        // handle is closed once by the destructor. The token size is passed in bytes.
        return m_programs.emplace_back(GrMaterialProgramCreate(kind, uint32_t(tokens.size() * 4), tokens.data(),
                                                               uint32_t(names.size()), OrNone(names)));
    }
    std::vector<HGrMaterialProgram> Pixels(const Args & a) const {
        std::vector<HGrMaterialProgram> pixel = a.pixel;
        // Given programs come first and only the passes left over are filled in. With two passes
        // and {sameTokens}, pass 0 gets sameTokens and pass 1 gets m_pixel[1].
        for (size_t pass = pixel.size(); pass < a.blends.size(); ++pass)
            pixel.push_back(m_pixel[pass % 2]);
        return pixel;
    }
    HGrMaterial Material(const Args & a) {
        std::vector<HGrMaterialProgram> pixel = Pixels(a);
        // The array starts with null in every entry, and null means that the pass has no vertex
        // program. Without a.vertex no array is passed at all, which the Sharing test treats as a
        // different material.
        std::vector<HGrMaterialProgram> vertex(a.blends.size());
        vertex[0] = m_vertex;
        return Keep(GrMaterialCreateFromPrograms(uint32_t(a.blends.size()), pixel.data(),
                                                 a.vertex ? vertex.data() : nullptr, a.perPass.data(),
                                                 m_textures + a.firstTexture, OrNone(a.stageFlags), OrNone(a.coords),
                                                 OrNone(a.transforms), a.blends.data(), a.creation, a.sortOrder));
    }
    bool HasLine(const std::string & line) const {
        // The whole line has to match, so a test must spell out the batch prefix and the fields
        // exactly.
        return std::find(m_recorder.Lines().begin(), m_recorder.Lines().end(), line) != m_recorder.Lines().end();
    }
    std::vector<uint32_t> CollageIds(HGrMaterial material) {
        const uint32_t * ids = nullptr;
        // Reads the textures through the back end's table and copies them, so the result does not
        // depend on the table's array.
        uint32_t count = m_recorder.Table().materialGetTextures(Info(material).collageId, &ids);
        return std::vector<uint32_t>(ids, ids + count);
    }

    HGrMaterialProgram              m_pixel[2] = {};
    HGrMaterialProgram              m_vertex = nullptr;
    std::vector<HGrMaterialProgram> m_programs;
};

} // namespace

// Every texture is one stage record read by the pass's programs; the pass end names them.
TEST_F(GrMaterialPrograms, Creation) {
    struct Stage {
        // The values expected in the stage record: a coordinate set below 0 or a transform that is
        // not read still has its place there.
        int32_t flags;
        int32_t coord;
        int32_t transform;
    };
    struct Case {
        const char *       name;
        Args               args;
        uint32_t           flags;  // of the object
        uint32_t           sortOrder;
        // One more than the highest coordinate set in use: sets 0 and 1 give 2, stages without
        // given sets use set 0 and give 1, and negative sets alone give 0.
        uint32_t           arrayRange;
        // One more than the highest transform that is read. Of transforms 3 and 5, only the first
        // has stage flag 0x800, so the range is 4 and not 6.
        uint32_t           transformRange;
        uint32_t           creation;  // what the material keeps of the creation flags
        std::vector<Stage> stages;
        // At most one line is expected. A sort order that does not suit the material is logged and
        // replaced by the default one, so the material is still made.
        std::string        log;
    };
    const Case cases[] = {
        {"one opaque pass, a coordinate set per stage", {.perPass = {2}, .coords = {0, 1}}, 0x10000004, 2, 2, 0, 0,
         {{0, 0, -1}, {0, 1, -1}}, ""},
        {"a transform is read only with stage flag 0x800",
         {.perPass = {2}, .stageFlags = {0x800, 0}, .transforms = {3, 5}}, 0x10000004, 2, 1, 4, 0,
         {{0x800, 0, 3}, {0, 0, -1}}, ""},
        {"negative coordinate sets mark their stages and count for nothing",
         {.perPass = {3}, .coords = {-1, -2, -3}}, 0x10000004, 2, 0, 0, 0,
         {{0x1000000, -1, -1}, {0x1000000, -2, -1}, {0x1000000, -3, -1}}, ""},
        {"a stage with 0x800000 gives the object 0x4000", {.stageFlags = {0x800000}}, 0x10004004, 2, 1, 0, 0,
         {{0x800000, 0, -1}}, ""},
        {"vertex programs, the second pass without one", {.blends = {1, 2}, .perPass = {1, 1}, .vertex = true},
         0x30000004, 2, 1, 0, 0, {{0, 0, -1}, {0, 0, -1}}, ""},
        {"a first blend of 3 is translucent and sorts at 11", {.blends = {3, 13}, .perPass = {1, 0}}, 0x14000004, 11,
         1, 0, 0, {{0, 0, -1}}, ""},
        {"a later blend other than 3 or 13 adds 0x400000, which keeps creation flag 0x20000",
         {.blends = {13, 5}, .perPass = {1, 1}, .creation = 0x20000}, 0x14400004, 11, 1, 0, 0x20000,
         {{0, 0, -1}, {0, 0, -1}}, ""},
        {"an opaque first blend keeps the material opaque; creation flag 0x20000 is dropped",
         {.blends = {0, 5}, .perPass = {1, 1}, .creation = 0x20000}, 0x10000004, 2, 1, 0, 0,
         {{0, 0, -1}, {0, 0, -1}}, ""},
        {"creation flags for sources A and B and no culling", {.creation = 0x800000 | 0x1000000 | 0x80}, 0x100A0010,
         2, 1, 0, 0x1800080, {{0, 0, -1}}, ""},
        {"creation flag 0x100000 sorts at 12", {.creation = 0x100000}, 0x10800004, 12, 1, 0, 0x100000, {{0, 0, -1}},
         ""},
        {"creation flag 0x200000 culls the other way and sorts at 13", {.creation = 0x200000}, 0x11000008, 13, 1, 0,
         0x200000, {{0, 0, -1}}, ""},
        {"sort order 1 stays and marks 0x2000", {.sortOrder = 1}, 0x10002004, 1, 1, 0, 0, {{0, 0, -1}}, ""},
        {"sort order 5 of an opaque material", {.sortOrder = 5}, 0x10000004, 2, 1, 0, 0, {{0, 0, -1}},
         "Sort order 5 not valid for opaque material"},
        {"sort order 2 of a translucent material", {.blends = {3}, .sortOrder = 2}, 0x14000004, 11, 1, 0, 0,
         {{0, 0, -1}}, "Sort order 2 not valid for translucent material"},
        {"a translucent sort order stays", {.blends = {3}, .sortOrder = 7}, 0x14000004, 7, 1, 0, 0, {{0, 0, -1}}, ""},
        {"a pass without textures is its pass end alone", {.perPass = {0}}, 0x10000004, 2, 0, 0, 0, {}, ""},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the material, so that it catches what the creation logs, and made anew for
        // each case.
        CTestLogLines log;
        HGrMaterial material = Material(c.args);
        GrMaterialInfo info = Info(material);
        EXPECT_EQ(info.objectFlags, c.flags);
        EXPECT_EQ(info.sortOrder, c.sortOrder);
        EXPECT_EQ(info.creationFlags, c.creation);
        EXPECT_EQ(GrMaterialGetTexArrayRange(GrMaterialFromHandle(material)), c.arrayRange);
        EXPECT_EQ(GrMaterialGetTexTransformRange(GrMaterialFromHandle(material)), c.transformRange);
        EXPECT_TRUE(GrMaterialIsValid(GrMaterialFromHandle(material)));
        // Creation alone prepares nothing; PreparedAndReleased covers the step in which a back end
        // does.
        EXPECT_EQ(m_recorder.Table().materialIsCompiled(info.objectId), 0u);
        EXPECT_EQ(log.Lines(), c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});

        // The collage holds the stages' textures in order, and every one of them is used at any level.
        std::vector<uint32_t> ids;
        // Stage i uses texture i across all passes, since no case here sets firstTexture.
        for (size_t i = 0; i < c.stages.size(); ++i)
            ids.push_back(GrTestTextureId(m_textures[i]));
        EXPECT_EQ(CollageIds(material), ids);
        // The collage was compared in stage order above; the touched textures are compared as a
        // sorted list.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(Touched(material, 3), ids);

        // Nested as pass, record and the words of a record, the same shape as the result read back
        // below, so that one comparison covers number, order and content.
        std::vector<std::vector<std::vector<int32_t>>> want;
        std::vector<HGrMaterialProgram> pixel = Pixels(c.args);
        size_t stage = 0;
        for (size_t pass = 0; pass < c.args.blends.size(); ++pass) {
            auto & records = want.emplace_back();
            // The stage counter is not reset between passes. With one texture in each of two
            // passes, the second pass's record carries texture 1.
            for (uint32_t t = 0; t < c.args.perPass[pass]; ++t, ++stage) {
                const Stage & s = c.stages[stage];
                records.push_back({3, 0, 16, s.flags, int32_t(stage), s.coord, s.transform, -1, -1});
            }
            int32_t vertex = c.args.vertex && pass == 0 ? int32_t(Program(m_vertex)->Id()) : -1;
            // The pass end carries the blend and the program ids. A pass has one even without
            // textures, and -1 tells that it has no vertex program.
            records.push_back({0x7FFFFFFF, int32_t(c.args.blends[pass]), 24, 0, -1, 0x7FFFFFFF, 0x7FFFFFFF,
                               int32_t(Program(pixel[pass])->Id()), vertex});
        }
        std::vector<std::vector<std::vector<int32_t>>> got;
        // Room for 8 records a pass is more than any case needs, so no pass gives way to the
        // default one.
        for (const auto & pass : m_recorder.MaterialPasses(info.objectId, 8)) {
            auto & records = got.emplace_back();
            for (const GrStageRecord & r : pass)
                records.push_back(GrTestWords(r));
        }
        EXPECT_EQ(got, want);
    }
}

// A pass that needs more records than the back end offers gives way to the default pass; the
// passes before it are delivered as they are.
TEST_F(GrMaterialPrograms, PassOverCapacity) {
    HGrMaterial material = Material({.blends = {1, 1}, .perPass = {1, 2}});
    // Pass 0 needs 1 texture record and its end, 2 in all, and just fits. Pass 1 needs 2 and its
    // end, 3 in all, and does not.
    uint32_t capacities[] = {2, 2};
    // One array serves both passes and is overwritten by each call, so the records are looked at
    // right after the call that wrote them.
    GrStageRecord records[3] = {};
    uint32_t flags = 0;
    bool last = true;
    uint32_t object = Info(material).objectId;
    EXPECT_EQ(m_recorder.Table().materialGetPass(object, 0, capacities, records, &flags, &last), 1u);
    EXPECT_FALSE(last);
    EXPECT_EQ(flags, 0x10000004u);
    // The result 0 says that the default pass was given. Records, flags and the end mark are still
    // filled in, so a back end can go on with what it received.
    EXPECT_EQ(m_recorder.Table().materialGetPass(object, 1, capacities, records, &flags, &last), 0u);
    EXPECT_TRUE(last);
    EXPECT_EQ(capacities[1], 2u);
    EXPECT_EQ(GrTestWords(records[0]), (std::vector<int32_t>{0x10, 0, 16, 0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(GrTestWords(records[1]), (std::vector<int32_t>{0, 0, 24, 0, -1, -1, -1, -1, -1}));
    // With a third record the same pass is delivered as it is. Its second texture is number 2,
    // because numbering runs on from the texture of pass 0.
    capacities[1] = 3;
    EXPECT_EQ(m_recorder.Table().materialGetPass(object, 1, capacities, records, &flags, &last), 1u);
    EXPECT_TRUE(last);
    EXPECT_EQ(records[1].texture, 2);
}

// Materials made of equal pieces are one material; what takes part in a program material's
// identity makes another object.
TEST_F(GrMaterialPrograms, Sharing) {
    // Two opaque passes in which only stage 0 reads its transform. This lets a case change a value
    // that counts as well as one that does not.
    const Args base = {.blends = {1, 5},
                       .perPass = {1, 1},
                       .stageFlags = {0x800, 0},
                       .coords = {0, 1},
                       .transforms = {1, 2},
                       .sortOrder = 2,
                       .vertex = true};
    // The names differ from those of m_pixel[0], but the tokens are equal, so both handles lead to
    // one program.
    HGrMaterialProgram sameTokens = Create(0, PIXEL_A, {"waterAbsorption"});
    struct Case {
        const char *               name;
        std::function<void(Args &)> change;
        bool                       sameObject;
        bool                       sameMaterial;
    };
    // Three outcomes occur. A change that is ignored leaves the same material; textures and sort
    // order make another material around the same object; what goes into the records, the programs
    // or the object's flags makes another object. No row has the same material with another
    // object.
    const Case cases[] = {
        {"equal arguments", [](Args &) {}, true, true},
        {"the same tokens through another program handle", [&](Args & a) { a.pixel = {sameTokens}; }, true, true},
        {"another transform on a stage that reads none", [](Args & a) { a.transforms[1] = 7; }, true, true},
        {"creation flag 0x20000 on an opaque material", [](Args & a) { a.creation = 0x20000; }, true, true},
        {"another valid sort order", [](Args & a) { a.sortOrder = 3; }, true, false},
        {"other textures", [](Args & a) { a.firstTexture = 2; }, true, false},
        {"another pixel program", [&](Args & a) { a.pixel = {m_pixel[1]}; }, false, false},
        {"no vertex programs", [](Args & a) { a.vertex = false; }, false, false},
        {"another blend", [](Args & a) { a.blends[1] = 6; }, false, false},
        {"another coordinate set", [](Args & a) { a.coords[1] = 0; }, false, false},
        {"another stage flag", [](Args & a) { a.stageFlags[1] = 0x100; }, false, false},
        {"a creation flag the object carries", [](Args & a) { a.creation = 0x1; }, false, false},
        {"the same stages split into passes otherwise", [](Args & a) { a.perPass = {2, 0}; }, false, false},
    };
    // Made before the loop, so each changed material is compared with the same living one.
    HGrMaterial first = Material(base);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that changes do not add up.
        Args args = base;
        c.change(args);
        HGrMaterial other = Material(args);
        EXPECT_EQ(Info(other).objectId == Info(first).objectId, c.sameObject);
        EXPECT_EQ(GrMaterialFromHandle(other) == GrMaterialFromHandle(first), c.sameMaterial);
    }
}

// Programs are one by kind and tokens; the first creator's names stay with them.
TEST_F(GrMaterialPrograms, ProgramIdentity) {
    std::vector<uint32_t> other = PIXEL_A;
    other[3] = 0x00000002;  // add in place of mov
    std::vector<uint32_t> lastByte = PIXEL_A;
    // Changes the top byte of the last token, which in little-endian memory is the last byte of
    // the stream. A comparison that stops one token or one byte short would take the two for
    // equal.
    lastByte.back() ^= 0x01000000;
    // All bytes present are equal, so only the length tells this stream from PIXEL_A.
    const std::vector<uint32_t> prefix(PIXEL_A.begin(), PIXEL_A.end() - 1);
    struct Case {
        const char *              name;
        uint32_t                  kind;
        std::vector<uint32_t>     tokens;
        std::vector<const char *> names;
        bool                      same;  // as the fixture's first pixel program
    };
    const Case cases[] = {
        {"equal tokens with other names", 0, PIXEL_A, {"waterAbsorption", "skyHazeScale"}, true},
        {"equal tokens without names", 0, PIXEL_A, {}, true},
        {"equal tokens as a vertex program", 1, PIXEL_A, {"grModelColor"}, false},
        {"other tokens with equal names", 0, other, {"grModelColor"}, false},
        {"tokens that differ in their last byte", 0, lastByte, {"grModelColor"}, false},
        {"a prefix of the tokens", 0, prefix, {"grModelColor"}, false},
    };
    GrIdObject * first = Program(m_pixel[0]);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Create puts the handle in the fixture's list, so the programs of earlier cases are still
        // alive when later ones are compared.
        GrIdObject * program = Program(Create(c.kind, c.tokens, c.names));
        EXPECT_EQ(program == first, c.same);
        uint32_t kind = c.kind ? GR_KIND_VERTEX_PROGRAM : GR_KIND_PIXEL_PROGRAM;
        EXPECT_EQ(program->Kind(), int32_t(kind));
        // A shared program answers with the fixture's name, whatever names the case passed; a new
        // one has the names of the case.
        std::vector<std::string> names = c.same ? std::vector<std::string>{"grModelColor"}
                                                : std::vector<std::string>(c.names.begin(), c.names.end());
        EXPECT_EQ(ReadProgram(m_recorder.Table(), kind, program->Id()), (ProgramData{c.tokens, names}));
    }
}

// A back end prepares a program material through the table; the programs live while a material
// uses them, and their ids go back to the back end with them.
TEST_F(GrMaterialPrograms, PreparedAndReleased) {
    std::vector<uint32_t> tokens = {0xFFFF0101, 0x00000001, 0x800F0000, 0xA0E40003, 0x0000FFFF};
    // A string of its own, so that the text can be changed after the program was created.
    std::string name = "trnShinyStep";
    const char * names[] = {name.c_str()};
    // Made without Create, because the test has to give up the last handle itself to see the
    // program go.
    HGrMaterialProgram pixel =
        GrMaterialProgramCreate(0, uint32_t(tokens.size() * 4), tokens.data(), 1, names);
    // Copied before the two edits below. If the program only pointed at the caller's data, the
    // comparison further down would see the edited token and name.
    const ProgramData written = {tokens, {name}};
    // The program keeps its own copies.
    tokens[1] = 0;
    name[0] = 'x';
    HGrMaterialProgram programs[] = {pixel};
    HGrMaterialProgram vertex[] = {m_vertex};
    const uint32_t perPass[] = {1};
    const uint32_t blends[] = {13};
    HGrMaterial material =
        GrMaterialCreateFromPrograms(1, programs, vertex, perPass, m_textures, nullptr, nullptr, nullptr, blends, 0, 0);
    // From here on only the material keeps the pixel program alive.
    HandleClose(pixel);

    uint32_t device = GrTestDeviceId(m_device);
    uint32_t objectId = Info(material).objectId;
    std::vector<std::vector<GrStageRecord>> prepared;
    ProgramData pixelData, vertexData;
    // Runs when the prepare record reaches the recorder and does a back end's part in it: it reads
    // the passes and the programs through the table, then reports what it has made. The
    // expectations wait until the validation has returned.
    m_recorder.OnRecord(DDI_CMD_PREPARE_MATERIAL, [&](uint32_t, const DdiCommand & command) {
        const auto & prepare = reinterpret_cast<const DdiCmdId &>(command);
        prepared = m_recorder.MaterialPasses(prepare.id, 8);
        // The last record of the last pass is the pass end, the one that names the programs.
        const GrStageRecord & end = prepared.back().back();
        pixelData = ReadProgram(m_recorder.Table(), GR_KIND_PIXEL_PROGRAM, uint32_t(end.pixelProgram));
        vertexData = ReadProgram(m_recorder.Table(), GR_KIND_VERTEX_PROGRAM, uint32_t(end.vertexProgram));
        // Marks the material and both programs as present on the device. The release records
        // expected at the end of the test are for resources reported here.
        m_recorder.Table().idSetResident(device, GR_KIND_MATERIAL_OBJECT, prepare.id);
        m_recorder.Table().idSetResident(device, GR_KIND_PIXEL_PROGRAM, uint32_t(end.pixelProgram));
        m_recorder.Table().idSetResident(device, GR_KIND_VERTEX_PROGRAM, uint32_t(end.vertexProgram));
    });
    EXPECT_TRUE(GrDeviceValidateMaterial(m_device, material));
    ASSERT_EQ(prepared.size(), 1u);
    // One stage record for the one texture and the pass end, so index 1 below is the end that
    // holds the program ids.
    ASSERT_EQ(prepared[0].size(), 2u);
    EXPECT_EQ(pixelData, written);
    EXPECT_EQ(vertexData, (ProgramData{VERTEX, {"grWorldViewProj", "skyHazeScale"}}));
    EXPECT_TRUE(HasLine("b2 PREPARE_MATERIAL material=" + std::to_string(objectId))) << m_recorder.Text();
    // The ids are noted while the material lives, since they cannot be read from it once its
    // handle is closed.
    uint32_t pixelId = uint32_t(prepared[0][1].pixelProgram);
    uint32_t vertexId = uint32_t(prepared[0][1].vertexProgram);

    // A back end that cannot prepare it.
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_FAILED);
    EXPECT_FALSE(GrDeviceValidateMaterial(m_device, material));
    // Back to success, so that the failure stays with the one validation above.
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_OK);
    // The function refers to locals of this test, while the recorder belongs to the fixture and
    // lives longer.
    m_recorder.OnRecord(DDI_CMD_PREPARE_MATERIAL, nullptr);
    // Not while a scene is open.
    GrDeviceClear(m_device, GR_CLEAR_COLOR, 0);
    EXPECT_ASSERTS(GrDeviceValidateMaterial(m_device, material));
    GrDeviceEndScene(m_device);

    // The last reference goes with the material: every resource the back end made is dropped.
    HandleClose(material);
    // Earlier lines are dropped first. The release records are still waiting in the device and
    // reach the recorder with the flush, so the search finds those of this close alone.
    m_recorder.Clear();
    GrDeviceFlush(m_device);
    for (auto [kind, id] : {std::pair{GR_KIND_MATERIAL_OBJECT, objectId}, std::pair{GR_KIND_PIXEL_PROGRAM, pixelId}}) {
        EXPECT_TRUE(HasLine("b0 RELEASE_RESOURCE kind=" + std::to_string(kind) + " id=" + std::to_string(id)))
            << m_recorder.Text();
        // The id no longer leads to an object, so nothing else can still be holding the material
        // object or the pixel program.
        EXPECT_EQ(GrObjectFindId(kind, id), nullptr);
    }
    // The fixture's vertex program is still held by its handle.
    EXPECT_EQ(GrObjectFindId(GR_KIND_VERTEX_PROGRAM, vertexId), Program(m_vertex));
    // Unlike the lookup above, which answers null, reading a program by an id that is gone is a
    // programming error.
    EXPECT_ASSERTS(ReadProgram(m_recorder.Table(), GR_KIND_PIXEL_PROGRAM, pixelId));
    // The same tokens again make a new program with the new creator's names.
    GrIdObject * again = Program(Create(0, written.tokens, {"znConst1"}));
    EXPECT_EQ(ReadProgram(m_recorder.Table(), GR_KIND_PIXEL_PROGRAM, again->Id()),
              (ProgramData{written.tokens, {"znConst1"}}));
}

// Wrong arguments from the program's own callers.
TEST_F(GrMaterialPrograms, ProgrammingErrors) {
    // Used both as the texture count of the pass and as a valid blend.
    const uint32_t one[] = {1};
    // The first value past the highest allowed blend, 23.
    const uint32_t badBlend[] = {24};
    HGrMaterialProgram vertexAsPixel[] = {m_vertex};
    HGrMaterialProgram pixelAsVertex[] = {m_pixel[0]};
    HandleRec * notTextures[] = {m_pixel[0]};
    // Fills in the arguments that the cases have in common, so each case shows the one that is
    // wrong.
    auto fromPrograms = [&](uint32_t passes, HGrMaterialProgram const pixel[], HGrMaterialProgram const vertex[],
                            HandleRec * const textures[], const uint32_t blends[]) {
        GrMaterialCreateFromPrograms(passes, pixel, vertex, one, textures, nullptr, nullptr, nullptr, blends, 0, 0);
    };
    const uint32_t tokens[] = {0xFFFF0101, 0x0000FFFF};
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    // Each case has a single wrong argument beside valid ones, so an assertion can only come from
    // the check it is named after.
    const Case cases[] = {
        {"program kind 2", [&] { GrMaterialProgramCreate(2, sizeof(tokens), tokens, 0, nullptr); }},
        {"no tokens", [&] { GrMaterialProgramCreate(0, 0, tokens, 0, nullptr); }},
        {"a null token stream", [&] { GrMaterialProgramCreate(0, sizeof(tokens), nullptr, 0, nullptr); }},
        {"names counted but not given", [&] { GrMaterialProgramCreate(0, sizeof(tokens), tokens, 1, nullptr); }},
        {"no passes", [&] { fromPrograms(0, m_pixel, nullptr, m_textures, one); }},
        {"no pixel programs", [&] { fromPrograms(1, nullptr, nullptr, m_textures, one); }},
        {"a vertex program as a pixel program", [&] { fromPrograms(1, vertexAsPixel, nullptr, m_textures, one); }},
        {"a pixel program as a vertex program",
         [&] { fromPrograms(1, m_pixel, pixelAsVertex, m_textures, one); }},
        {"a blend above 23", [&] { fromPrograms(1, m_pixel, nullptr, m_textures, badBlend); }},
        {"no blends", [&] { fromPrograms(1, m_pixel, nullptr, m_textures, nullptr); }},
        {"a program handle as a texture", [&] { fromPrograms(1, m_pixel, nullptr, notTextures, one); }},
        {"textures counted but not given", [&] { fromPrograms(1, m_pixel, nullptr, nullptr, one); }},
        {"a program handle as a material to validate", [&] { GrDeviceValidateMaterial(m_device, m_pixel[0]); }},
        {"the chunk of a program material",
         [&] {
             uint32_t flags = 0, count = 0;
             const uint32_t * transforms = nullptr;
             // The material itself is valid here; asking for a chunk is wrong because it was made
             // from programs.
             m_recorder.Table().materialGetChunk(Info(Material({})).objectId, 0x534E5247, &flags, &count,
                                                 &transforms);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERTS(c.run());
    }
}
