/*
 * Surrounds the back end with a scripted core and a scripted Direct3D. The functions in CALLBACKS
 * answer the back end from the Dx9FakeCore behind s_core and note there what they were asked or
 * told, so a test fills that state, runs commands and then reads the notes. SetUp installs the
 * pointers and the script; TearDown checks that no slot, binding or reference is left and clears
 * them, so callbacks that use s_core work only in between. Tests go through slots with commands,
 * build a bare record with OpenRecord, or move to the installed Direct3D with OpenOnSystem.
 */
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialInt.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgFmt.h"

#include <algorithm>
#include <numeric>

namespace {
// The callbacks and the video memory lambdas receive no pointer to the test, so they reach it
// through these two. That allows one running test at a time.
CDx9FakeTest * s_current;
Dx9FakeCore * s_core;

// Answers for the current mode. An option whose bit is clear in that mode's set word is reported
// as missing, and the caller's value stays as it was.
bool GetOption(uint32_t, uint32_t option, uint32_t * value) {
    if (!(s_core->set[s_core->mode] >> option & 1))
        return false;
    *value = s_core->options[s_core->mode][option];
    return true;
}

// A mode of MODES or above stands for having none: it is still written, but the answer is false.
bool GetMode(uint32_t, uint32_t * mode) {
    *mode = s_core->mode;
    return s_core->mode < Dx9FakeCore::MODES;
}

OsWindow NoHostWindow(uint32_t) {
    return nullptr;
}

const char * Title(uint32_t) {
    return "Dx9 Test Window";
}

// The value is stored for the mode named, which need not be the current one. Only a notified
// change is marked, option 3 as 0x8, so a test can tell it from a silent one.
void SetOption(uint32_t, uint32_t mode, uint32_t option, uint32_t value, bool notify) {
    s_core->Set(mode, option, value);
    if (notify)
        s_core->changed[mode] |= 1u << option;
}

void SetMode(uint32_t, uint32_t mode, bool) {
    s_core->mode = mode;
}

void NotifyReset(uint32_t) {
    ++s_core->resets;
}

// Numbers beyond the array wrap round: counter 33 adds to entry 1.
void AddCounter(uint32_t counter, uint32_t value) {
    s_core->counters[counter % 32] += value;
}

// A texture marked core exists in the real core and is asked there; the others answer from the
// fields the test filled in. An id the test never registered makes at() throw.
uint32_t TextureKind(uint32_t id) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    return texture.core ? DdiTextureGetKind(id) : texture.kind;
}

void TextureData(uint32_t id, DdiSize * size, uint32_t * levels, uint32_t * flags) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    if (texture.core)
        return DdiTextureGetData(id, size, levels, flags);
    *size = texture.size;
    *levels = texture.levels;
    *flags = texture.flags;
}

bool TextureFormat(uint32_t id, uint32_t attempt, uint32_t * format, uint32_t * bits) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    if (texture.core)
        return DdiTextureGetFormat(id, attempt, format, bits);
    // The attempt counts through the candidates in the test's order, and false says that none is
    // left.
    if (attempt >= texture.candidates.size())
        return false;
    *format = texture.candidates[attempt];
    *bits = ImgFmtBitsPerPixel(*format);
    return true;
}

// Writes the level's own bytes in each row and leaves the padding up to the pitch alone. Level 0
// comes from the test's texels if there are some; otherwise Pattern gives each byte from id,
// level, row and column, so a test can work out what to expect.
void WriteLevel(uint32_t id, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    const auto [rows, bytes] = Dx9FakeCore::LevelShape(format, texture.size, level);
    const bool own = level == 0 && !texture.texels.empty();
    for (uint32_t row = 0; row < rows; ++row) {
        // Rows lie pitch bytes apart in the target but width elements apart in the texels: with
        // width 4 and pitch 16, row 2 is read from element 8 and written at byte 32.
        auto * line = static_cast<uint8_t *>(dst) + size_t(row) * pitch;
        if (own)
            std::memcpy(line, texture.texels.data() + size_t(row) * texture.size.width, bytes);
        for (uint32_t column = 0; !own && column < bytes; ++column)
            line[column] = Dx9FakeCore::Pattern(id, level, row, column);
    }
    ++s_core->levelsWritten;
}

// The core's own texture writes its level; what it wrote is kept without the pitch's padding.
void CoreWriteLevel(uint32_t id, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    DdiTextureBltAll(id, dst, format, pitch, level);
    DdiSize size{};
    uint32_t levels = 0, flags = 0;
    DdiTextureGetData(id, &size, &levels, &flags);
    const auto [rows, bytes] = Dx9FakeCore::LevelShape(format, size, level);
    std::vector<std::vector<uint8_t>> & written = s_core->written[id];
    // The list grows and never shrinks, so levels may come in any order: level 2 first makes three
    // entries, with 0 and 1 still empty.
    written.resize(std::max<size_t>(written.size(), level + 1));
    written[level].clear();
    for (uint32_t row = 0; row < rows; ++row) {
        const auto * line = static_cast<const uint8_t *>(dst) + size_t(row) * pitch;
        written[level].insert(written[level].end(), line, line + bytes);
    }
    ++s_core->levelsWritten;
}

void TextureBltAll(uint32_t id, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    if (s_core->textures.at(id).core)
        CoreWriteLevel(id, dst, format, pitch, level);
    else
        WriteLevel(id, dst, format, pitch, level);
}

// The unnamed second argument is ignored, so calls that differ only there write the same bytes.
void TextureCubeBlt(uint32_t id, uint32_t, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    WriteLevel(id, dst, format, pitch, level);
}

// Copies no texels: the test sees only which rectangle was asked for.
void TextureBlt(uint32_t, uint8_t * const[], uint32_t, const DdiPoint &, const DdiSize &, const uint32_t[],
                const DdiRect & rect, uint32_t) {
    s_core->updates.push_back(rect);
}

void TextureUnload(uint32_t id) {
    s_core->unloaded.push_back(id);
}

void SetResident(uint32_t, uint32_t kind, uint32_t id) {
    s_core->resident.emplace_back(kind, id);
}

// Fills the records of one pass from one of two sources: a material with ops goes through the
// core's own GrStage, any other copies the passes the test wrote. For the latter, capacities[pass]
// holds the room on entry and the number of records on return, and 0 means that there is no such
// pass or too little room.
uint32_t MaterialGetPass(uint32_t object, uint32_t pass, uint32_t capacities[], GrStageRecord records[],
                         uint32_t * flags, bool * last) {
    const Dx9FakeCore::Material & material = s_core->materials.at(object);
    *flags = material.flags;
    *last = false;
    if (!material.ops.empty()) {
        s_core->passAsks.push_back(capacities[pass]);
        const size_t n = material.ops.size();
        const std::vector<uint32_t> stageFlags(n);
        // Three ops get textures 0, 1 and 2, coordinate set 0 and transform -1 each.
        std::vector<int32_t> textures(n), coordSets(n), transforms(n, -1);
        std::iota(textures.begin(), textures.end(), 0);
        // GrStage has to run first, as its count tells CompleteSplitPass how many records to
        // finish.
        const uint32_t count = GrStage(uint32_t(n), material.ops.data(), stageFlags.data(), pass, capacities, records,
                                       last);
        IGrMat::CompleteSplitPass(records, count, textures.data(), coordSets.data(), transforms.data());
        return 1;
    }
    if (pass >= material.passes.size())
        return 0;
    const std::vector<GrStageRecord> & pass_ = material.passes[pass];
    const uint32_t room = capacities[pass];
    s_core->passAsks.push_back(room);
    // Pass 2 appends capacities[0] and capacities[1], which shows whether the caller still holds
    // what the earlier passes wrote there.
    s_core->earlierRooms.insert(s_core->earlierRooms.end(), capacities, capacities + pass);
    if (room < 2)
        return 0;
    // The pass's last record is kept even when the room cuts it short: five records in a room of
    // three give records 0, 1 and 4. A scripted pass must hold at least one record, as count - 1
    // and back() rely on it.
    const uint32_t count = std::min<uint32_t>(room, uint32_t(pass_.size()));
    std::copy(pass_.begin(), pass_.begin() + (count - 1), records);
    records[count - 1] = pass_.back();
    capacities[pass] = count;
    *last = pass + 1 == material.passes.size();
    return 1;
}

// A constant is a vector of four floats, so eight floats count as two.
void ShaderConstants(uint32_t, uint32_t * count, const float ** vectors) {
    *count = uint32_t(s_core->shaderConstants.size() / 4);
    *vectors = s_core->shaderConstants.data();
}

uint32_t MaterialIsCompiled(uint32_t object) {
    return s_core->stored.count(object) ? 1 : 0;
}

const void * MaterialGetChunk(uint32_t object, uint32_t, uint32_t * flags, uint32_t * transformCount,
                              const uint32_t ** transforms) {
    const Dx9FakeCore::Stored & stored = s_core->stored.at(object);
    *flags = stored.flags;
    *transformCount = uint32_t(stored.transforms.size());
    *transforms = stored.transforms.data();
    // A pointer set by the test wins over the stored chunk. An empty chunk is answered with an
    // explicit null, because data() of an empty container need not be null.
    if (stored.data)
        return stored.data;
    return stored.chunk.empty() ? nullptr : stored.chunk.data();
}

// Material constants numbered in the order first named.
uint32_t MatConstRegister(const char name[], uint32_t) {
    std::vector<std::string> & names = s_core->constantNames;
    // Names are compared as text, so the same name at another address gets its first number again.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        return uint32_t(it - names.begin());
    names.emplace_back(name);
    return uint32_t(names.size() - 1);
}

// The count of asks lets a test tell a fresh read of the geoset from the reuse of a buffer. The
// pointers lead into the core's own storage, so the entry must not change while they are in use.
void GeosetData(uint32_t id, uint32_t * count, const void ** vertices, uint32_t * format) {
    const Dx9FakeCore::Geoset & geoset = s_core->geosets.at(id);
    ++s_core->geosetDataAsks;
    *count = geoset.count;
    *vertices = geoset.vertices.data();
    *format = geoset.format;
}

void GeosetIndices(uint32_t id, uint32_t * count, const uint16_t ** indices, uint32_t * inUse) {
    const Dx9FakeCore::Geoset & geoset = s_core->geosets.at(id);
    *count = uint32_t(geoset.indices.size());
    *indices = geoset.indices.data();
    *inUse = geoset.inUse;
}

uint32_t CollageTextures(uint32_t collage, const uint32_t ** ids) {
    const std::vector<uint32_t> & textures = s_core->collages.at(collage);
    *ids = textures.data();
    return uint32_t(textures.size());
}

void ViewMatrices(uint32_t id, float view[16], float projection[16], float camera[3]) {
    const Dx9FakeCore::View & found = s_core->views.at(id);
    ++s_core->viewAsks;
    std::copy(found.view, found.view + 16, view);
    std::copy(found.projection, found.projection + 16, projection);
    std::copy(found.camera, found.camera + 3, camera);
}

// A bone matrix has 12 floats: a palette of 36 is reported as three bones.
const float * BoneMatrices(uint32_t model, uint32_t, uint32_t * count) {
    const std::vector<float> & palette = s_core->palettes.at(model);
    *count = uint32_t(palette.size() / 12);
    return palette.data();
}

uint32_t DynamicFormat(uint32_t id) {
    return s_core->dynamics.at(id).format;
}

uint32_t DynamicIndexCount(uint32_t id) {
    return s_core->dynamics.at(id).indexCount;
}

uint32_t DynamicVertexCount(uint32_t id) {
    return s_core->dynamics.at(id).vertexCount;
}

// Makes up geometry instead of transforming any: the vertices are zero and the indices run through
// them repeatedly, so 4 vertices and 6 indices give 0 1 2 3 0 1. With indices to write,
// vertexCount must not be zero because of the remainder.
void DynamicOutput(uint32_t vertexCount, void * vertices, uint32_t format, uint32_t indexCount, uint16_t * indices,
                   uint32_t id, uint32_t, const GrMatrix4x3 *, uint32_t * transformed, uint32_t) {
    const Dx9FakeCore::Dynamic & source = s_core->dynamics.at(id);
    ++s_core->dynamicOutputs;
    std::memset(vertices, 0, size_t(vertexCount) * GrFvfGetVertexSize(format));
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(i % vertexCount);
    *transformed = source.transformed;
}

// Notes the codes and flags asked with for the test to compare; the matrices returned are the
// test's, whatever the codes.
const float * StageTextureMatrices(uint32_t, uint32_t stages, const int32_t codes[], const uint32_t threeD[]) {
    s_core->textureCodes.assign(codes, codes + stages);
    s_core->threeD.assign(threeD, threeD + stages);
    return s_core->textureMatrices.data();
}

const float * StageBumpMatrices(uint32_t, uint32_t, const int32_t[]) {
    return s_core->bumpMatrices.data();
}

// A model without an entry is a valid case here and gives null, where the lookups with at() would
// throw.
const GrMatrix4x3 * PartTransform(uint32_t model, uint32_t) {
    const auto found = s_core->partTransforms.find(model);
    return found == s_core->partTransforms.end() ? nullptr : found->second.data();
}

// For an unknown graph only the two counts are written, so the caller may use the other outputs
// only after looking at those.
uint32_t PerfGraphData(uint32_t graph, const wchar_t ** title, uint32_t * series, const wchar_t * const ** names,
                       const uint32_t ** colours, const float ** range, uint32_t * toggleCount,
                       const wchar_t * const ** toggles, uint32_t * mask) {
    const auto found = s_core->graphs.find(graph);
    if (found == s_core->graphs.end()) {
        *series = 0;
        *toggleCount = 0;
        return 0;
    }
    const Dx9FakeCore::PerfGraph & data = found->second;
    *title = data.title;
    *series = uint32_t(data.series.size());
    *names = data.series.data();
    *colours = data.colours.data();
    *range = data.range;
    *toggleCount = uint32_t(data.toggles.size());
    *toggles = data.toggles.data();
    *mask = data.mask;
    return data.mask;
}

void PerfGraphSetState(uint32_t graph, uint32_t mask) {
    s_core->graphStates.emplace_back(graph, mask);
}

// The table starts zeroed, so a callback not assigned here is null. The two fvf entries are the
// core's own functions, so vertices are converted by the real code.
const DdiCallbacks CALLBACKS = [] {
    DdiCallbacks callbacks{};
    callbacks.deviceGetOption = GetOption;
    callbacks.deviceGetDisplayMode = GetMode;
    callbacks.deviceGetWindowHandle = NoHostWindow;
    callbacks.deviceGetTitle = Title;
    callbacks.deviceSetOption = SetOption;
    callbacks.deviceSetDisplayMode = SetMode;
    callbacks.deviceNotifyReset = NotifyReset;
    callbacks.perfAddCounter = AddCounter;
    callbacks.perfGraphGetData = PerfGraphData;
    callbacks.perfGraphSetState = PerfGraphSetState;
    callbacks.textureGetKind = TextureKind;
    callbacks.textureGetData = TextureData;
    callbacks.textureGetFormat = TextureFormat;
    callbacks.textureBltAll = TextureBltAll;
    callbacks.textureCubeBlt = TextureCubeBlt;
    callbacks.textureUnload = TextureUnload;
    callbacks.textureBlt = TextureBlt;
    callbacks.idSetResident = SetResident;
    callbacks.materialGetPass = MaterialGetPass;
    callbacks.matConstRegister = MatConstRegister;
    callbacks.materialIsCompiled = MaterialIsCompiled;
    callbacks.deviceGetShaderConstants = ShaderConstants;
    callbacks.materialGetChunk = MaterialGetChunk;
    callbacks.geosetGetData = GeosetData;
    callbacks.geosetGetIndices = GeosetIndices;
    callbacks.fvfConvertVertices = GrFvfConvertVertices;
    callbacks.fvfTransformVertices = GrFvfTransformVertices;
    callbacks.materialGetTextures = CollageTextures;
    callbacks.viewGetMatrices = ViewMatrices;
    callbacks.modelGetBoneMatrices = BoneMatrices;
    callbacks.modelGetPartTransform = PartTransform;
    callbacks.geometryGetVertexFormat = DynamicFormat;
    callbacks.geometryGetIndexCount = DynamicIndexCount;
    callbacks.geometryGetVertexCount = DynamicVertexCount;
    callbacks.geometryOutputVertices = DynamicOutput;
    callbacks.modelGetStageTextureMatrices = StageTextureMatrices;
    callbacks.modelGetStageBumpMatrices = StageBumpMatrices;
    return callbacks;
}();
} // namespace

const DdiCallbacks * Dx9FakeCore::Callbacks() {
    return &CALLBACKS;
}

// Returns the number of rows and the bytes in each, without padding; for compressed formats a row
// is a row of blocks.
std::pair<uint32_t, uint32_t> Dx9FakeCore::LevelShape(uint32_t format, DdiSize size, uint32_t level) {
    // Each level halves both sides but never goes below 1: 8x2 at level 2 is 2x1.
    const uint32_t width = std::max(size.width >> level, 1u);
    const uint32_t height = std::max(size.height >> level, 1u);
    if (ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) {
        // A block covers 4x4 pixels and partial blocks count as whole: 10x6 in DXT1 has 2 rows of
        // 3 blocks, 24 bytes each.
        const uint32_t blockBytes = format == IMG_DXT1 ? 8 : 16;
        return {(height + 3) / 4, (width + 3) / 4 * blockBytes};
    }
    return {height, width * ImgFmtBitsPerPixel(format) / 8};
}

// Fills in a device record by hand, for tests that call the back end's functions directly instead
// of running commands on a slot. The record holds a plain pointer; m_d3d owns the device.
void CDx9FakeTest::OpenRecord() {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.Windowed = TRUE;
    m_d3d = std::make_unique<CFakeD3d9Device>(&m_fake, 0, 0, parameters);
    m_record = IDx9::DxDevice{};
    m_record.callbacks = Dx9FakeCore::Callbacks();
    m_record.device = m_d3d.get();
    m_record.adapter.caps = IDx9::DX_CAP_ANISO_4 | IDx9::DX_CAP_ANISO_8 | IDx9::DX_CAP_ANISO_16 | IDx9::DX_CAP_CUBE_MIP;
    m_record.adapter.stages = 8;
    m_record.adapter.deviceType = D3DDEVTYPE_HAL;
    m_record.desktop = {800, 600, 60, D3DFMT_X8R8G8B8};
    m_record.backBufferWidth = 800;
    m_record.backBufferHeight = 600;
    m_record.depthFormat = D3DFMT_D24S8;
    m_record.stencil = 1;
    m_record.frameCounter = 1;
    m_record.shaderQuality = 3;
    m_record.renderTarget = IDx9::DX_NO_ID;
    m_record.clipTransform = IDx9::DX_NO_ID;
    m_record.viewport[2] = m_record.viewport[3] = 1;
    m_core.mode = 2;
}

// Has to run while m_d3d still exists, since the objects released here were made on it.
void CDx9FakeTest::CloseRecord() {
    Dx9ShaderReleaseAll(&m_record);
    Dx9FvfReleaseAll(&m_record);
    Dx9BufReleaseAll(&m_record);
    Dx9TexReleaseAll(&m_record, true);
    Dx9DevReleaseExtraDepth(&m_record);
    Dx9DevReleaseResolve(&m_record);
}

// Static because the lambdas in SetUp capture nothing. They are read at each call, so a test may
// change them after SetUp.
uint64_t CDx9FakeTest::s_diagAnswer;
uint64_t CDx9FakeTest::s_ddrawAnswer;

void CDx9FakeTest::SetUp() {
    s_current = this;
    s_core = &m_core;
    s_diagAnswer = 256u << 20;
    s_ddrawAnswer = 128u << 20;
    m_fake.adapters.push_back(FakeHardwareAdapter(0x1234, 0x0001, 0));
    FakeD3d9Install(&m_fake);
    Dx9EnumSetTestVideoMemory(
        [] {
            ++s_current->m_diagCalls;
            return s_diagAnswer;
        },
        [] {
            ++s_current->m_ddrawCalls;
            return s_ddrawAnswer;
        });
    // Drops figures remembered from an earlier test, which would otherwise be answered in place of
    // the ones set above.
    Dx9EnumTestForgetVideoMemory();
}

// The slots and the binding are checked while the script is still installed; the reference count
// is read after it is taken out and must then be back at 1.
void CDx9FakeTest::TearDown() {
    EXPECT_EQ(Dx9DdiTestSlotCount(), 0u) << "a slot was left open";
    EXPECT_EQ(Dx9BindTestCount(), 0u);
    FakeD3d9Install(nullptr);
    Dx9EnumSetTestVideoMemory(nullptr, nullptr);
    Dx9EnumTestForgetVideoMemory();
    EXPECT_EQ(m_fake.References(), 1u) << "the back end kept a reference to Direct3D";
    s_current = nullptr;
    s_core = nullptr;
}

DdiResult CDx9FakeTest::EnumAdapter(uint32_t index, uint32_t * caps, uint32_t * videoMemory, wchar_t * text,
                                    uint32_t textChars) {
    auto command = Dx9Record<DdiCmdEnumAdapter>(DDI_CMD_ENUM_ADAPTER);
    command.adapter = index;
    command.caps = caps;
    command.videoMemory = videoMemory;
    command.text = text;
    command.textChars = textChars;
    return CDx9Buffer().Add(command).Run(0);
}

// The expectations do not stop the function, so after a failure the caller may get a zeroed
// adapter.
IDx9::DxAdapter CDx9FakeTest::Adapter(uint32_t index) {
    IDx9::DxAdapter adapter{};
    EXPECT_TRUE(Dx9BindGet());
    EXPECT_EQ(Dx9EnumGetAdapter(index, &adapter), 1u);
    return adapter;
}

DdiResult CDx9FakeTest::Open(uint32_t slot, uint32_t adapter) {
    auto command = Dx9Record<DdiCmdCreateDevice>(DDI_CMD_CREATE_DEVICE);
    command.adapter = adapter;
    return CDx9Buffer().Add(command).Run(slot);
}

DdiResult CDx9FakeTest::Close(uint32_t slot) {
    return CDx9Buffer().Add(Dx9Record<Dx9BareRecord>(DDI_CMD_DESTROY_DEVICE)).Run(slot);
}

// The mode is set between the two commands, so creation runs in the old mode and the options are
// applied in the new one. The mask asks for each change bit except bit 19. If creation fails, the
// mode stays as it was.
DdiResult CDx9FakeTest::OpenWindow(uint32_t slot, uint32_t mode) {
    auto command = Dx9Record<DdiCmdCreateDevice>(DDI_CMD_CREATE_DEVICE);
    command.callbacks = Dx9FakeCore::Callbacks();
    const DdiResult opened = CDx9Buffer().Add(command).Run(slot);
    if (opened != DDI_OK)
        return opened;
    m_core.mode = mode;
    return Apply(slot, ~0x80000u);
}

// Takes the script out first, so the slot opens on the installed Direct3D. Null means that a
// command failed or that the slot has no device; nothing is closed in that case.
IDx9::DxDevice * CDx9FakeTest::OpenOnSystem(uint32_t width, uint32_t height) {
    FakeD3d9Install(nullptr);
    m_core.Set(2, GR_OPT_WIDTH, width);
    m_core.Set(2, GR_OPT_HEIGHT, height);
    if (OpenWindow(0) != DDI_OK)
        return nullptr;
    IDx9::DxDevice * device = Dx9DdiTestDevice(0);
    return device && device->device ? device : nullptr;
}

void CDx9FakeTest::CloseOnSystem() {
    EXPECT_EQ(Close(0), DDI_OK);
    // A quit message left in the thread's queue would reach the next test's message loop, so one
    // is taken out if present, without waiting.
    MSG quit{};
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

DdiResult CDx9FakeTest::Apply(uint32_t slot, uint32_t mask) {
    auto command = Dx9Record<DdiCmdWord>(DDI_CMD_APPLY_CHANGES);
    command.value = mask;
    return CDx9Buffer().Add(command).Run(slot);
}

DdiResult CDx9FakeTest::Present(uint32_t slot, uint32_t bookkeepingOnly) {
    auto command = Dx9Record<DdiCmdWord>(DDI_CMD_PRESENT);
    command.value = bookkeepingOnly;
    return CDx9Buffer().Add(command).Run(slot);
}
