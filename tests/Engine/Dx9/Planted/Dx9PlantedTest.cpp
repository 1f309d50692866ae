// Run beside planted "d3d9.dll" and "ddraw.dll", with Wine told to prefer such files: the back end
// and the video-memory query still reach the system's libraries.
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Os/OsSysInfo.h"

#include <windows.h>

namespace {

bool Loaded(const wchar_t variable[]) {
    wchar_t value[16];
    return GetEnvironmentVariableW(variable, value, 16) != 0;
}

TEST(Dx9Planted, TheSystemsLibrariesAnswerAndThePlantedOnesStayUnloaded) {
    // The diagnostics component imports the drawing library by name itself: left out here.
    Dx9EnumSetTestVideoMemory([]() -> uint64_t { return 0; }, nullptr);
    uint32_t caps = 0, memory = 0;
    auto adapter = Dx9Record<DdiCmdEnumAdapter>(DDI_CMD_ENUM_ADAPTER);
    adapter.caps = &caps;
    adapter.videoMemory = &memory;
    EXPECT_EQ(CDx9Buffer().Add(adapter).Run(0), DDI_OK);
    EXPECT_TRUE(caps & IDx9::DX_CAP_HAL);
    EXPECT_GT(memory, 0u) << "the video memory from the drawing library";
    EXPECT_GT(OsGetVideoMemory(), 0u);
    EXPECT_FALSE(Loaded(L"OV_PLANTED_D3D9"));
    EXPECT_FALSE(Loaded(L"OV_PLANTED_DDRAW"));
    wchar_t path[MAX_PATH] = L"", system[MAX_PATH] = L"";
    GetModuleFileNameW(GetModuleHandleW(L"d3d9.dll"), path, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << "loaded from the system folder";
    Dx9EnumSetTestVideoMemory(nullptr, nullptr);
}

// Run on its own: shows that the planted files would be taken by a load by bare name.
TEST(Dx9PlantedControl, ABareNameLoadTakesThePlantedLibraries) {
    EXPECT_TRUE(LoadLibraryW(L"d3d9.dll"));
    EXPECT_TRUE(LoadLibraryW(L"ddraw.dll"));
    EXPECT_TRUE(Loaded(L"OV_PLANTED_D3D9"));
    EXPECT_TRUE(Loaded(L"OV_PLANTED_DDRAW"));
}

} // namespace
