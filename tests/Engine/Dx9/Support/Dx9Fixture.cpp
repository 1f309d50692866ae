#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Image/ImgFmt.h"

#include <algorithm>

namespace {
CDx9FakeTest * s_current;
Dx9FakeCore * s_core;

bool GetOption(uint32_t, uint32_t option, uint32_t * value) {
    if (!(s_core->set[s_core->mode] >> option & 1))
        return false;
    *value = s_core->options[s_core->mode][option];
    return true;
}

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

void AddCounter(uint32_t counter, uint32_t value) {
    s_core->counters[counter % 32] += value;
}

uint32_t TextureKind(uint32_t id) {
    return s_core->textures.at(id).kind;
}

void TextureData(uint32_t id, DdiSize * size, uint32_t * levels, uint32_t * flags) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    *size = texture.size;
    *levels = texture.levels;
    *flags = texture.flags;
}

bool TextureFormat(uint32_t id, uint32_t attempt, uint32_t * format, uint32_t * bits) {
    const Dx9FakeCore::Texture & texture = s_core->textures.at(id);
    if (attempt >= texture.candidates.size())
        return false;
    *format = texture.candidates[attempt];
    *bits = ImgFmtBitsPerPixel(*format);
    return true;
}

void WriteLevel(uint32_t id, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    const auto [rows, bytes] = Dx9FakeCore::LevelShape(format, s_core->textures.at(id).size, level);
    for (uint32_t row = 0; row < rows; ++row) {
        auto * line = static_cast<uint8_t *>(dst) + size_t(row) * pitch;
        for (uint32_t column = 0; column < bytes; ++column)
            line[column] = Dx9FakeCore::Pattern(id, level, row, column);
    }
    ++s_core->levelsWritten;
}

void TextureBltAll(uint32_t id, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    WriteLevel(id, dst, format, pitch, level);
}

void TextureCubeBlt(uint32_t id, uint32_t, void * dst, uint32_t format, uint32_t pitch, uint32_t level) {
    WriteLevel(id, dst, format, pitch, level);
}

void TextureUnload(uint32_t id) {
    s_core->unloaded.push_back(id);
}

void SetResident(uint32_t, uint32_t kind, uint32_t id) {
    s_core->resident.emplace_back(kind, id);
}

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
    callbacks.textureGetKind = TextureKind;
    callbacks.textureGetData = TextureData;
    callbacks.textureGetFormat = TextureFormat;
    callbacks.textureBltAll = TextureBltAll;
    callbacks.textureCubeBlt = TextureCubeBlt;
    callbacks.textureUnload = TextureUnload;
    callbacks.idSetResident = SetResident;
    return callbacks;
}();
} // namespace

const DdiCallbacks * Dx9FakeCore::Callbacks() {
    return &CALLBACKS;
}

std::pair<uint32_t, uint32_t> Dx9FakeCore::LevelShape(uint32_t format, DdiSize size, uint32_t level) {
    const uint32_t width = std::max(size.width >> level, 1u);
    const uint32_t height = std::max(size.height >> level, 1u);
    if (ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) {
        const uint32_t blockBytes = format == IMG_DXT1 ? 8 : 16;
        return {(height + 3) / 4, (width + 3) / 4 * blockBytes};
    }
    return {height, width * ImgFmtBitsPerPixel(format) / 8};
}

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
    Dx9EnumTestForgetVideoMemory();
}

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

DdiResult CDx9FakeTest::OpenWindow(uint32_t slot, uint32_t mode) {
    auto command = Dx9Record<DdiCmdCreateDevice>(DDI_CMD_CREATE_DEVICE);
    command.callbacks = Dx9FakeCore::Callbacks();
    const DdiResult opened = CDx9Buffer().Add(command).Run(slot);
    if (opened != DDI_OK)
        return opened;
    m_core.mode = mode;
    return Apply(slot, ~0x80000u);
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
