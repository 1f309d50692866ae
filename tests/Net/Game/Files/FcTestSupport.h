// The file cache started on an archive of its own, with no file server to be found: packets fed
// through FcSrvTestReceive come from a server of group 0, whose greetings select it.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Net/Game/Files/Fc.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

class CFcStarted : public ::testing::Test {
protected:
    void SetUp() override {
        FcSrvTestSetResolver(NoServer);
        uint32_t error = 0;
        m_archive = FileOpenArchive(m_folder.Path(L"d.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_NE(m_archive, nullptr);
        FcStart(m_archive, 0);
    }
    void TearDown() override {
        if (!m_archive)
            return;
        FcStop();
        FcSrvTestSetResolver(nullptr);
        HandleClose(m_archive);
    }

    static unsigned NoServer(const wchar_t[], uint32_t, NetAddress[], unsigned) { return 0; }

    CTestFolder m_folder{"fc_started"};
    HArchive m_archive = nullptr;
};
