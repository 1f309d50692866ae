#include "Engine/Dx9/Support/Dx9Fixture.h"

namespace {
CDx9FakeTest * s_current;
} // namespace

uint64_t CDx9FakeTest::s_diagAnswer;
uint64_t CDx9FakeTest::s_ddrawAnswer;

void CDx9FakeTest::SetUp() {
    s_current = this;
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
